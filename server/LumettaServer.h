// The maker's server as one object: content, lists, analytics and the push device table on one
// base address. Tests run it in-process; main() runs it until a signal.
//
//   LumettaServer server(settings, std::cout);
//   if (!server.open(&error)) return 1;      // opens the database and binds the port
//   std::thread t([&] { server.serve(); });   // port() is known once open() succeeded
//   ...
//   server.stop(); t.join();
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "ServerSettings.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace lumetta::server {

class AnalyticsStore;
class ContentStore;
class Database;
class DeviceTable;

constexpr size_t kMaxRequestBody = 64 * 1024;

class LumettaServer {
public:
    LumettaServer(ServerSettings settings, std::ostream& log);
    ~LumettaServer();

    // A port of 0 in the settings takes any free port.
    bool open(std::string* error);
    int port() const { return m_port; }
    // Blocks until stop(); false when it could not listen.
    bool serve();
    void stop();

private:
    void installRoutes();
    void serveFile(const httplib::Request& req, httplib::Response& res, const std::string& path,
                   const std::string& contentType, uint64_t rate);
    void logLine(const std::string& line);

    ServerSettings m_settings;
    std::ostream& m_log;
    std::mutex m_logMutex;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<ContentStore> m_content;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<AnalyticsStore> m_analytics;
    std::unique_ptr<DeviceTable> m_devices;
    std::shared_ptr<std::atomic<bool>> m_stopping;
    int m_port = 0;
};

} // namespace lumetta::server
