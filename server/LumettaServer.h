// The maker's server as one object: content, lists, analytics and the push device table on one
// base address. Tests run it in-process; main() runs it until a signal.
//
//   LumettaServer server(settings, std::cout);
//   if (!server.open(&error)) return 1;      // opens the database, binds the port, starts serving
//   std::thread t([&] { server.serve(); });   // port() is known once open() succeeded
//   ...
//   server.stop(); t.join();
//
// Connections are served by a few event loops (libmicrohttpd in epoll mode): a connection that
// waits for its client costs a socket and a little memory, never a thread, so idle, trickling or
// throttled clients cannot keep others waiting.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "ServerSettings.h"

struct MHD_Daemon;

namespace lumetta::server {

class ContentStore;
class Pacer;
class RequestDeadlines;
class Storage;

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

    // Entry points of the HTTP library's callbacks; not for callers.
    struct Glue;

private:
    void logLine(const std::string& line);

    ServerSettings m_settings;
    std::ostream& m_log;
    std::mutex m_logMutex;
    std::unique_ptr<ContentStore> m_content;
    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<Pacer> m_pacer;
    std::unique_ptr<RequestDeadlines> m_deadlines;
    MHD_Daemon* m_daemon = nullptr;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<size_t> m_bufferedBodies{0};
    std::mutex m_stateMutex;
    std::condition_variable m_stopped;
    bool m_serving = false;
};

} // namespace lumetta::server
