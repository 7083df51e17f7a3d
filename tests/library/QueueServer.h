// The maker's reference server in-process on 127.0.0.1 for the download-queue tests: an empty
// catalogue and the videos of the seeded episodes 1 to 3 (pk 1 to 3), sent at a chosen rate so
// that progress shows; it can be stopped mid-answer and started again on the same port.
//
//   QueueServer server({.rate = 400'000});
//   settings.serverBase = server.base();
//   server.stop();     // a running download breaks off
//   server.start();    // same port, same content
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include "LumettaServer.h"
#include "QueueTestSupport.h"

namespace queue_test {

namespace fs = std::filesystem;

class QueueServer {
public:
    struct Options {
        std::uint64_t rate = 0;
        std::size_t videoBytes = 200'000;
    };

    explicit QueueServer(Options options) : m_options(options) {
        std::string pattern = (fs::temp_directory_path() / "lumetta-queue-server-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_dir = pattern;
        write("catalogue.json", "[]");
        for (int pk = 1; pk <= 3; ++pk) write("episodes/" + std::to_string(pk) + "/video.mp4", video(pk));
        start();
    }
    ~QueueServer() {
        stop();
        std::error_code ec;
        if (!m_dir.empty()) fs::remove_all(m_dir, ec);
    }

    // The bytes of pk's video as served.
    std::string video(int pk) const { return patternBytes(m_options.videoBytes + 1000 * pk, pk); }

    bool start() {
        stop();
        lumetta::server::ServerSettings settings;
        settings.port = m_port;
        settings.bind = "127.0.0.1";
        settings.contentDir = (m_dir / "content").string();
        settings.dbPath = (m_dir / "server.db").string();
        settings.rate = m_options.rate;
        m_server = std::make_unique<lumetta::server::LumettaServer>(settings, m_log);
        std::string error;
        // A port just closed may take a moment to be free again.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (m_server->open(&error)) break;
            m_server = std::make_unique<lumetta::server::LumettaServer>(settings, m_log);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (m_server->port() <= 0) return false;
        m_port = m_server->port();
        m_thread = std::thread([this] { m_server->serve(); });
        return true;
    }

    void stop() {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
        m_server.reset();
    }

    bool running() const { return m_thread.joinable(); }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    void write(const std::string& name, const std::string& bytes) {
        const fs::path path = m_dir / "content" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    Options m_options;
    fs::path m_dir;
    std::ostringstream m_log;
    std::unique_ptr<lumetta::server::LumettaServer> m_server;
    std::thread m_thread;
    int m_port = 0;
};

// A port on 127.0.0.1 that nothing listens on: bound once to learn a free number, then closed.
inline int closedLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Frames of the app with short real pauses until `done` holds or about `realMs` have passed:
// the real client answers in real time, the app sees it on its clock's next frame.
template <class Done>
bool settle(AppHarness& app, Done done, int realMs = 20'000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(realMs);
    while (std::chrono::steady_clock::now() < until) {
        app.advance(17);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

} // namespace queue_test
