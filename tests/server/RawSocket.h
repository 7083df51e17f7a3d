// Plain loopback sockets for tests that must behave as no HTTP library would: stay silent, send a
// byte at a time, come from another 127.x address, or watch exactly when bytes arrive.
//
//   RawSocket s("127.0.0.2", port);          // connected from 127.0.0.2
//   s.send("GET /probe HTTP/1.1\r\n");
//   auto answer = s.readAnswer(3000);        // none if nothing whole came within 3 s
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumetta::server::testing {

class RawSocket {
public:
    RawSocket(const char* source, int port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in from{};
        from.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &from.sin_addr);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0
            || ::connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~RawSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawSocket(const RawSocket&) = delete;
    RawSocket& operator=(const RawSocket&) = delete;

    bool connected() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    bool send(const std::string& bytes)
    {
        return m_fd >= 0 && ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    // Waits up to timeoutMs for bytes; "" when the peer closed or reset, none on time-out.
    std::optional<std::string> receive(int timeoutMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            return std::nullopt;
        char buffer[65536];
        ssize_t got = ::recv(m_fd, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }

    // True when the server closed (or reset) the connection within timeoutMs, reading and
    // dropping anything it sent before.
    bool closedWithin(int timeoutMs)
    {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                return false;
            auto got = receive(left);
            if (!got)
                return false;
            if (got->empty())
                return true;
        }
    }

    // Reads until a whole head and Content-Length body arrived; none when it did not in time.
    std::optional<std::string> readAnswer(int timeoutMs)
    {
        std::string text;
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (auto end = text.find("\r\n\r\n"); end != std::string::npos) {
                size_t length = 0;
                if (auto at = text.find("Content-Length: "); at != std::string::npos && at < end)
                    length = std::stoul(text.substr(at + 16));
                if (text.size() >= end + 4 + length)
                    return text;
            }
            int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count());
            if (left <= 0)
                return std::nullopt;
            auto got = receive(left);
            if (!got || got->empty())
                return std::nullopt;
            text += *got;
        }
    }

private:
    int m_fd = -1;
};

inline std::string getRequest(const std::string& path)
{
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

} // namespace lumetta::server::testing
