/*
 * Turns an nginx configuration template into a running child process and stops that child again.
 * The constructor picks a port, fills the template and spawns the binary; ready() then polls that
 * same port, and the destructor ends the child. The process id ties these steps together: when it
 * is -1 no child was started, so ready() answers false at once and the destructor has nothing to
 * stop.
 */
#include "LocalNginx.h"

#include <chrono>
#include <fstream>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumetta::server {

namespace fs = std::filesystem;

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    return addr;
}

// A file that cannot be opened gives an empty string, just as an empty file does.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not expanded again: "a" to "aa" ends.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// Binding to port 0 makes the kernel pick an unused port, which getsockname() reads back. The
// socket is closed before returning so that nginx can bind the number itself.
int freeLoopbackPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(0);
    socklen_t length = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

LocalNginx::LocalNginx(const fs::path& root, const fs::path& prefix, const std::string& binary,
                       const std::string& configTemplate, const std::map<std::string, std::string>& placeholders)
    : m_port(freeLoopbackPort()), m_errorLog(prefix / "error.log")
{
    fs::create_directories(prefix);
    std::string config = readFile(configTemplate);
    config = replaceAll(config, "@ROOT@", root.string());
    config = replaceAll(config, "@PREFIX@", prefix.string());
    config = replaceAll(config, "@LISTEN@", "127.0.0.1:" + std::to_string(m_port));
    // The caller's values go in before the defaults below: once {"@WORKERS@", "4"} is applied, the
    // later replacement by "1" finds nothing left to replace.
    for (const auto& [name, value] : placeholders)
        config = replaceAll(config, name, value);
    // What a test needs of the rest, unless the caller said otherwise: one worker, as the calling
    // user (who can read the tree), a log.
    config = replaceAll(config, "@WORKERS@", "1");
    const passwd* user = ::getpwuid(::geteuid());
    config = replaceAll(config, "@USER@", user ? user->pw_name : "nobody");
    config = replaceAll(config, "@ACCESS_LOG@", (prefix / "access.log").string());
    std::ofstream(prefix / "nginx.conf", std::ios::binary) << config;

    std::vector<std::string> args = {binary, "-p", prefix.string(), "-e", m_errorLog.string(),
                                     "-c", (prefix / "nginx.conf").string()};
    // These pointers lead into the strings of args, which must stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The access check comes first because posix_spawn may report success even when the child then
    // fails to execute the binary.
    if (::access(binary.c_str(), X_OK) != 0 || ::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        m_pid = -1;
}

LocalNginx::~LocalNginx()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool LocalNginx::ready() const
{
    if (m_pid <= 0)
        return false;
    // 100 attempts with 50 ms pauses make the five seconds. Each attempt takes a new socket, as
    // one whose connect failed is not reusable everywhere.
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = loopback(m_port);
        bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        ::close(fd);
        if (connected)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string LocalNginx::errors() const
{
    return readFile(m_errorLog);
}

} // namespace lumetta::server
