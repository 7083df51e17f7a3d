// The maker's server as one object: content, lists, analytics and the push device table on one
// base address. Tests run it in-process; main() runs it until a signal.
//
//   LumettaServer server(settings, std::cout);
//   if (!server.open(&error)) return 1;      // opens the database, binds the port, starts serving
//   std::thread t([&] { server.serve(); });   // port() is known once open() succeeded
//   ...
//   server.stop(); t.join();
//
// The HTTP side is the server's own HttpServer (server/http): a few epoll event loops in which a
// connection that waits for its client costs a socket and a little memory, never a thread. The
// request handling here is a plain function of a parsed request (handle), with a look at each
// head before its body is read (screen).
#pragma once

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "ServerSettings.h"

namespace lumetta::server {

namespace http {
class HttpServer;
class SmallFileCache;
struct BodyPlan;
struct HttpRequest;
struct HttpResponse;
} // namespace http

class ContentStore;
class Storage;
struct Route;

// What a POST body may hold, enforced while it is read whatever its transfer encoding.
constexpr size_t kMaxRequestBody = 64 * 1024;
// A year of daily counts from a busy device fits with room to spare.
constexpr size_t kMaxAnalyticsBody = 4 * 1024 * 1024;
// All bodies being read at once, so that many large posts cannot exhaust memory together.
constexpr size_t kBodyBudget = 256 * 1024 * 1024;

class LumettaServer {
public:
    LumettaServer(ServerSettings settings, std::ostream& log);
    ~LumettaServer();

    // A port of 0 in the settings takes any free port.
    bool open(std::string* error);
    int port() const { return m_port; }
    // Blocks until stop(); false when open() had not succeeded.
    bool serve();
    void stop();

    // Where posts are kept, for tests that make it fail (a full disk, for instance); only
    // valid once open() succeeded.
    Storage& storage() { return *m_storage; }

private:
    http::BodyPlan screen(const http::HttpRequest& head) const;
    http::HttpResponse handle(const http::HttpRequest& request);
    http::HttpResponse serveCatalogue(const http::HttpRequest& request);
    http::HttpResponse serveGet(const http::HttpRequest& request, const Route& route);
    http::HttpResponse servePost(const http::HttpRequest& request, const Route& route);
    http::HttpResponse serveFile(const http::HttpRequest& request, const std::optional<std::filesystem::path>& path,
                                 const char* type, uint64_t rate);
    void logLine(const std::string& line);

    ServerSettings m_settings;
    std::ostream& m_log;
    std::mutex m_logMutex;
    std::unique_ptr<ContentStore> m_content;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<http::SmallFileCache> m_cache;
    std::unique_ptr<http::HttpServer> m_http;
    int m_port = 0;
    std::mutex m_stateMutex;
    std::condition_variable m_stopped;
    bool m_serving = false;
};

} // namespace lumetta::server
