/*
 * Opens loopback connections from a chosen source address, makes single timed GET requests over
 * them, and runs a server as a child process for as long as an object lives. The constructor
 * spawns the binary on a free port and then tries connections until one is accepted, so callers
 * check ready() before sending requests to port(). Failures are reported through return values,
 * not exceptions thrown here for a refused connection or a short answer.
 */
#include "BenchSockets.h"

#include <algorithm>
#include <fstream>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LocalNginx.h"

extern char** environ;

namespace lumetta::server::bench {

int connectFrom(const std::string& source, int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    // Binding before connecting fixes the source address. The source port stays 0, so the kernel
    // picks one.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True means a complete answer, whatever its status: a whole 404 passes, so callers check
// answer.status themselves. When the connection or the send fails, answer is left untouched.
bool fetch(int port, const std::string& path, const std::string& extraHeaders, Answer& answer, const std::string& source)
{
    auto started = Clock::now();
    int fd = connectFrom(source, port);
    if (fd < 0)
        return false;
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extraHeaders + "Connection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return false;
    }
    std::string text;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        // The 30 seconds limit each silence, not the whole download. After a timeout the bytes
        // received so far still go through the checks below.
        if (::poll(&p, 1, 30'000) <= 0)
            break;
        ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            break;
        text.append(buffer.data(), static_cast<size_t>(got));
    }
    ::close(fd);
    answer.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    auto end = text.find("\r\n\r\n");
    // "HTTP/1.1 200" is 12 characters long, with the status at offset 9.
    if (end == std::string::npos || text.size() < 12)
        return false;
    answer.status = std::atoi(text.c_str() + 9);
    answer.body = text.substr(end + 4);
    auto at = text.find("Content-Length: ");
    // The header must lie before the blank line and match the body exactly, so an answer cut short
    // fails, as does one without this header.
    return at != std::string::npos && at < end && std::stoull(text.substr(at + 16)) == answer.body.size();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    // An even count averages the two middle values: 1, 2, 3, 10 gives 2.5.
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

ServerProcess::ServerProcess(const std::string& binary, const std::vector<std::string>& args)
    : m_port(freeLoopbackPort())
{
    std::vector<std::string> all = {binary, "--port", std::to_string(m_port)};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of all, which must stay unchanged until posix_spawn
    // returns.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Up to 100 tries with 50 ms pauses give the server about five seconds to start listening.
    for (int attempt = 0; m_pid > 0 && attempt < 100 && !m_ready; ++attempt) {
        int fd = connectFrom("127.0.0.1", m_port);
        m_ready = fd >= 0;
        if (fd >= 0)
            ::close(fd);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

ServerProcess::~ServerProcess()
{
    // The guard matters because kill with -1 would signal every process it may. Waiting afterwards
    // reaps the child, so it is gone when the destructor returns.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

long ServerProcess::residentKiB() const
{
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

} // namespace lumetta::server::bench
