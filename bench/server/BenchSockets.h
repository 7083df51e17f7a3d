// Plain sockets and a child lumetta-server for the server benchmarks: the client side costs as
// little as possible, and the server's memory can be read from its own process.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace lumetta::server::bench {

using Clock = std::chrono::steady_clock;

// A TCP connection to 127.0.0.1:port from the given 127.x source address, or -1.
int connectFrom(const std::string& source, int port);

// One GET on a new connection: the body, or none when the answer was cut short or was not 2xx.
struct Answer {
    int status = 0;
    std::string body;
    double seconds = 0;
};
bool fetch(int port, const std::string& path, const std::string& extraHeaders, Answer& answer,
           const std::string& source = "127.0.0.1");

double median(std::vector<double> values);

// lumetta-server as a child process on a free port, stopped by the destructor.
class ServerProcess {
public:
    ServerProcess(const std::string& binary, const std::vector<std::string>& args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    // Resident memory of the process in KiB.
    long residentKiB() const;

private:
    pid_t m_pid = -1;
    int m_port = 0;
    bool m_ready = false;
};

} // namespace lumetta::server::bench
