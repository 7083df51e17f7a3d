// A real HTTP server on 127.0.0.1 at a free port, run on its own thread for one test, and the
// bounded frame pump that lets the runtime deliver what the client posted.
//
//   LocalServer server;
//   server.http.Get("/a", [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
//   server.start();
//   http.request({.url = server.url("/a")}, ...);
//   pumpUntil(runtime, [&] { return done; });
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "platform/Runtime.h"

struct LocalServer {
    httplib::Server http;
    int port = 0;
    std::thread thread;

    bool start() {
        port = http.bind_to_any_port("127.0.0.1");
        if (port <= 0) return false;
        thread = std::thread([this] { http.listen_after_bind(); });
        // Bounded: listening begins within moments of the thread starting.
        for (int i = 0; i < 400 && !http.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return http.is_running();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    ~LocalServer() {
        http.stop();
        if (thread.joinable()) thread.join();
    }
};

// A port on 127.0.0.1 that nothing listens on: bound once to learn a free number, then closed.
inline int closedLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Runs frames with short real pauses until `done` holds; false when it never does within the
// bound (real sockets need real time, but a test must never hang).
inline bool pumpUntil(platform::Runtime& runtime, const std::function<bool()>& done, int maxFrames = 1000) {
    for (int i = 0; i < maxFrames; ++i) {
        runtime.frame(runtime.now() + platform::kFrameMs);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}
