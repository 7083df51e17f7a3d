// The request deadline bounds how long a request takes to arrive, never how long its answer
// takes to go out: a video the server sends at its --rate for longer than the deadline arrives
// whole. Run against the server program over loopback, as a device meets it, so the test holds
// however the server is built inside.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "RawSocket.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The server program on a port of the system's choosing, stopped when this goes.
class ServerProcess {
public:
    explicit ServerProcess(const std::vector<std::string>& args) {
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            std::vector<char*> argv{const_cast<char*>(LUMETTA_SERVER_BINARY)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        m_out = out[0];
        // Its first lines say where it listens.
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (m_port == 0 && Clock::now() < until) {
            pollfd p{m_out, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(m_out, buffer, sizeof buffer);
            if (n <= 0) break;
            m_log.append(buffer, static_cast<std::size_t>(n));
            if (const auto at = m_log.find("http://127.0.0.1:"); at != std::string::npos)
                m_port = std::atoi(m_log.c_str() + at + 17);
        }
    }
    ~ServerProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
        if (m_out >= 0) ::close(m_out);
    }
    int port() const { return m_port; }
    const std::string& log() const { return m_log; }

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_port = 0;
    std::string m_log;
};

struct ContentDir {
    ContentDir() {
        std::string pattern = (fs::temp_directory_path() / "lumetta-throttled-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~ContentDir() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
    void write(const std::string& name, const std::string& bytes) const {
        fs::create_directories((path / name).parent_path());
        std::ofstream(path / name, std::ios::binary) << bytes;
    }
    fs::path path;
};

} // namespace

TEST(ThrottledAnswer, AVideoStillBeingSentOutlivesTheRequestDeadline) {
    // 48 KB at 16 KB/s: about three seconds on the wire against a deadline of one.
    std::string video(48 * 1000, '\0');
    for (std::size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>((i * 7919) >> 3);
    ContentDir dir;
    ASSERT_FALSE(dir.path.empty());
    dir.write("content/catalogue.json", "[]");
    dir.write("content/episodes/7/video.mp4", video);
    ServerProcess server({"--port", "0", "--bind", "127.0.0.1", "--content", (dir.path / "content").string(), "--db",
                          (dir.path / "server.db").string(), "--rate", "16000", "--request-deadline", "1",
                          "--idle-timeout", "30"});
    ASSERT_GT(server.port(), 0) << server.log();

    lumetta::server::testing::RawSocket client("127.0.0.1", server.port());
    ASSERT_TRUE(client.connected());
    const auto started = Clock::now();
    ASSERT_TRUE(client.send("GET /lumetta/7/video/ HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    std::string answer;
    std::size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos || answer.size() < headEnd + 4 + video.size()) {
        const auto got = client.receive(5000);
        ASSERT_TRUE(got && !got->empty()) << "the answer stopped after " << answer.size() << " bytes, "
                                          << std::chrono::duration<double>(Clock::now() - started).count() << " s";
        answer += *got;
        headEnd = answer.find("\r\n\r\n");
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 ", 0), 0u) << answer.substr(0, 200);
    EXPECT_TRUE(answer.substr(headEnd + 4) == video);
    EXPECT_GE(seconds, 1.5) << "the rate did not hold the answer past the deadline, so nothing was shown";
}
