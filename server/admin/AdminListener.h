// The console's own HTTP listener, apart from the public port: one more of the server's HTTP
// layers with settings of its own. It turns each request into an AdminRequest, hands it to the
// console and writes the answer back.
//
//   AdminListener listener(*console, log);
//   if (!listener.start(settings.adminBind, settings.adminPort, &error)) ...;
//   listener.port();   // the port it took (settings may ask for 0)
//
// Few connections, on a few loops of their own: the console has a handful of users, and a
// studio command or a push to every device may hold its loop for a while without holding up
// the public port.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "AdminConsole.h"

namespace lumetta::server::http {
class HttpServer;
}

namespace lumetta::server::admin {

class AdminListener {
public:
    AdminListener(AdminConsole& console, std::function<void(const std::string&)> log);
    ~AdminListener();
    AdminListener(const AdminListener&) = delete;
    AdminListener& operator=(const AdminListener&) = delete;

    bool start(const std::string& bind, int port, std::string* error);
    void stop();
    int port() const { return m_port; }

private:
    AdminConsole& m_console;
    std::function<void(const std::string&)> m_log;
    std::unique_ptr<http::HttpServer> m_http;
    int m_port = 0;
};

// "a=1&b=x%20y" decoded into its pairs ("+" is a space, as forms send it); the first of a
// repeated name wins.
std::map<std::string, std::string> parseQuery(std::string_view query);

} // namespace lumetta::server::admin
