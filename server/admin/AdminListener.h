// The console's own HTTP listener (libmicrohttpd), apart from the public port: it parses each
// request into an AdminRequest, hands it to the console and writes the answer back.
//
//   AdminListener listener(*console, log);
//   if (!listener.start(settings.adminBind, settings.adminPort, &error)) ...;
//   listener.port();   // the port it took (settings may ask for 0)
//
// A thread a connection, few of them: the console has a handful of users, and a studio command
// or a push to every device may hold its request for a while without holding up the others.
#pragma once

#include <functional>
#include <string>

#include "AdminConsole.h"

struct MHD_Daemon;

namespace lumetta::server::admin {

class AdminListener {
public:
    AdminListener(AdminConsole& console, std::function<void(const std::string&)> log)
        : m_console(console)
        , m_log(std::move(log))
    {
    }
    ~AdminListener() { stop(); }
    AdminListener(const AdminListener&) = delete;
    AdminListener& operator=(const AdminListener&) = delete;

    bool start(const std::string& bind, int port, std::string* error);
    void stop();
    int port() const { return m_port; }

    struct Glue;

private:
    AdminConsole& m_console;
    std::function<void(const std::string&)> m_log;
    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
};

} // namespace lumetta::server::admin
