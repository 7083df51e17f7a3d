// An HTTP/1.1 server on a few epoll event loops, for any service that answers a parsed request
// with a response: the reference server's content and posts, or a second listener such as an
// admin console with its own service and settings.
//
//   HttpServer http(settings, {.handle = [&](const HttpRequest& r) { return answer(r); }}, log);
//   if (!http.open(&error)) return 1;     // binds, starts the loops; port() is known from here
//   ...
//   http.stop();                          // closes every connection, joins the loops
//
// A connection belongs to one loop for its life and costs a socket and a few KiB while it waits,
// never a thread. Handlers run on the loop's thread, several loops at once: they must be safe to
// call concurrently and should not block for long.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HttpRequest.h"
#include "HttpResponse.h"
#include "RequestHead.h"

namespace lumetta::server::http {

class AddressCounts;
class EventLoop;

struct HttpServerSettings {
    std::string bind = "127.0.0.1";
    int port = 0;                     // 0: any free port
    unsigned threads = 4;             // event loops
    unsigned maxConnections = 4096;   // open connections in all
    unsigned perAddress = 64;         // open connections from one client address
    unsigned idleTimeout = 30;        // seconds without a byte either way while the peer is awaited
    unsigned requestDeadline = 30;    // seconds from being ready for a request to its whole head and body
    HeadLimits head;
    size_t bodyBudget = 256u << 20;   // all request bodies being read at once
    bool logRequests = true;          // one console line per answered request
};

// What becomes of a request once its head has arrived.
struct BodyPlan {
    std::optional<HttpResponse> refusal;   // answered at once; a body is not read
    size_t limit = 64 * 1024;              // bytes a body may hold
};

struct HttpService {
    // Optional: sees each head before its body is read.
    std::function<BodyPlan(const HttpRequest& head)> screen;
    std::function<HttpResponse(const HttpRequest& request)> handle;
};

// Receives whole console lines, each ending in '\n', from any loop's thread.
using HttpLog = std::function<void(std::string_view lines)>;

class HttpServer {
public:
    HttpServer(HttpServerSettings settings, HttpService service, HttpLog log);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    bool open(std::string* error);
    int port() const { return m_port; }
    void stop();

    // For the loops.
    struct Shared;

private:
    std::unique_ptr<Shared> m_shared;
    std::vector<std::unique_ptr<EventLoop>> m_loops;
    int m_listenFd = -1;
    int m_port = 0;
};

} // namespace lumetta::server::http
