// A raw HTTP/1.1 server on 127.0.0.1 at a free port whose answers are written byte by byte by
// the test, so it can misbehave the way real servers do: cut a body short, lie about its
// length, reset the connection, trickle, fall silent, never end. Each connection runs on its
// own thread; every loop of it ends when the client hangs up, when the server is destroyed, or
// after a hard time limit, so a test can never hang on it.
//
//   ScriptedServer server([](const ScriptedServer::Request& r, ScriptedServer::Connection& c) {
//       c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
//   });                                  // the connection closes when the handler returns
//   http.download({.url = server.url("/a")}, ...);
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class ScriptedServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::vector<std::string> headerLines; // as received, without the line ends
        // The value of the first header of that name, or none ("" is a value).
        const std::string* header(const std::string& name) const {
            for (const auto& line : headerLines) {
                if (line.size() <= name.size() || line[name.size()] != ':') continue;
                if (strncasecmp(line.c_str(), name.c_str(), name.size()) != 0) continue;
                auto& value = m_values.emplace_back(line.substr(name.size() + 1));
                while (!value.empty() && value.front() == ' ') value.erase(value.begin());
                return &value;
            }
            return nullptr;
        }
        mutable std::deque<std::string> m_values; // keeps header() results alive
    };

    class Connection {
    public:
        Connection(int fd, const std::atomic<bool>& stopping) : m_fd(fd), m_stopping(stopping) {}
        // False once the client has gone or the server stops.
        bool send(const std::string& data) {
            std::size_t sent = 0;
            while (sent < data.size()) {
                if (!alive()) return false;
                const ssize_t n = ::send(m_fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return false;
                sent += static_cast<std::size_t>(n);
            }
            return true;
        }
        // Waits, but no longer than the client stays or the server runs.
        bool pause(int ms) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
            while (std::chrono::steady_clock::now() < until) {
                if (!alive()) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 5)));
            }
            return alive();
        }
        // Says nothing until the client gives up.
        void silence() {
            while (pause(20)) {}
        }
        // A TCP reset instead of an orderly close.
        void reset() {
            linger l{1, 0};
            ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
            ::close(m_fd);
            m_fd = -1;
        }
        bool alive() const {
            if (m_fd < 0 || m_stopping.load() || std::chrono::steady_clock::now() > m_deadline) return false;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) > 0) {
                char c;
                if (::recv(m_fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0) return false; // the client hung up
                if (p.revents & (POLLERR | POLLHUP)) return false;
            }
            return true;
        }
        int fd() const { return m_fd; }

    private:
        int m_fd;
        const std::atomic<bool>& m_stopping;
        // No scripted answer outlives this, whatever the script says.
        std::chrono::steady_clock::time_point m_deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    };

    using Handler = std::function<void(const Request&, Connection&)>;

    explicit ScriptedServer(Handler handler) : m_handler(std::move(handler)) {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        ::listen(m_listen, 16);
        m_acceptor = std::thread([this] { acceptLoop(); });
    }

    ~ScriptedServer() {
        m_stopping = true;
        ::shutdown(m_listen, SHUT_RDWR);
        if (m_acceptor.joinable()) m_acceptor.join();
        ::close(m_listen);
        for (auto& t : m_connections) t.join();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }
    int port() const { return m_port; }

    std::vector<Request> requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void acceptLoop() {
        while (!m_stopping) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0) continue;
            m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        Connection connection(fd, m_stopping);
        // Answers one request per connection: keep-alive would only blur which answer is which.
        Request request;
        if (readRequest(fd, request)) {
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            m_handler(request, connection);
        }
        if (connection.fd() >= 0) ::close(connection.fd());
    }

    bool readRequest(int fd, Request& request) {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (text.find("\r\n\r\n") == std::string::npos) {
            if (m_stopping || std::chrono::steady_clock::now() > deadline || text.size() > 65536) return false;
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return false;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        text.resize(text.find("\r\n\r\n"));
        std::size_t start = 0;
        bool first = true;
        while (start <= text.size()) {
            auto end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            if (first) {
                const auto a = line.find(' ');
                const auto b = line.find(' ', a + 1);
                request.method = line.substr(0, a);
                request.path = line.substr(a + 1, b - a - 1);
                first = false;
            } else if (!line.empty()) {
                request.headerLines.push_back(line);
            }
            start = end + 2;
        }
        return true;
    }

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_connections; // acceptor thread only, joined at the end
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
};
