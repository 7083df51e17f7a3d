#include <chrono>
#include <cstdlib>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ServerFixture.h"

extern char** environ;

using namespace lumetta::server::testing;

namespace {

int freeLoopbackPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Debian's nginx on 127.0.0.1, in the foreground, as the current user, everything under prefix.
class Nginx {
public:
    Nginx(const fs::path& root, const fs::path& prefix)
    {
        m_port = freeLoopbackPort();
        std::string config = readFile(LUMETTA_NGINX_TEMPLATE);
        config = replaceAll(config, "@ROOT@", root.string());
        config = replaceAll(config, "@PREFIX@", prefix.string());
        config = replaceAll(config, "@LISTEN@", "127.0.0.1:" + std::to_string(m_port));
        writeFile(prefix / "nginx.conf", config);
        std::vector<std::string> args = {LUMETTA_NGINX_BINARY,     "-p", prefix.string(), "-e",
                                         (prefix / "error.log").string(), "-c", (prefix / "nginx.conf").string()};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        m_errorLog = prefix / "error.log";
    }
    ~Nginx()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    // Bounded wait until nginx answers.
    bool ready()
    {
        if (m_pid <= 0)
            return false;
        httplib::Client c("127.0.0.1", m_port);
        c.set_connection_timeout(0, 100000);
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (c.Get("/probe"))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int port() const { return m_port; }
    std::string errors() const { return readFile(m_errorLog); }

private:
    pid_t m_pid = -1;
    int m_port = 0;
    fs::path m_errorLog;
};

} // namespace

TEST(StaticExport, NginxServesTheExportedTreeWithTheLiveServersBytes)
{
    if (::access(LUMETTA_NGINX_BINARY, X_OK) != 0)
        GTEST_SKIP() << "nginx is not installed at " LUMETTA_NGINX_BINARY;
    ServerFixture server;
    ASSERT_TRUE(server.running());

    // Export through the binary, as a maker would.
    fs::path tree = server.dir() / "tree";
    std::string command = std::string(LUMETTA_SERVER_BINARY) + " export " + tree.string() + " --content "
        + server.content.string() + " --admob-unit " + server.settings.admobUnit + " > "
        + (server.dir() / "export.log").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFile(server.dir() / "export.log");

    fs::path prefix = server.dir() / "nginx";
    fs::create_directories(prefix);
    Nginx nginx(tree, prefix);
    ASSERT_TRUE(nginx.ready()) << nginx.errors();

    const char* paths[] = {
        "/lumetta/",           "/lumetta/7/thumbnail",  "/lumetta/7/screenshot",  "/lumetta/7/video/",
        "/lumetta/p7/thumbnail", "/lumetta/p7/screenshot", "/lumetta/p7/video/",  "/admob/lumettaandroid",
        "/ads/android/lumetta/", "/moregames",           "/moregames/11",          "/moregames/21",
        "/probe",
    };
    auto live = server.client();
    httplib::Client staticHost("127.0.0.1", nginx.port());
    for (const char* path : paths) {
        SCOPED_TRACE(path);
        auto a = live.Get(path);
        auto b = staticHost.Get(path);
        ASSERT_TRUE(a);
        ASSERT_TRUE(b);
        EXPECT_EQ(a->status, 200);
        EXPECT_EQ(b->status, 200);
        EXPECT_EQ(a->get_header_value("Content-Type"), b->get_header_value("Content-Type"));
        EXPECT_FALSE(a->body.empty());
        EXPECT_TRUE(a->body == b->body) << "bodies differ: " << a->body.size() << " vs " << b->body.size() << " bytes";
    }

    // Every file of the tree is one of the paths above: nothing extra, nothing missing.
    size_t files = 0;
    for (auto& entry : fs::recursive_directory_iterator(tree))
        files += entry.is_regular_file();
    EXPECT_EQ(files, std::size(paths));

    // A video range from the static host matches the live one too.
    auto a = live.Get("/lumetta/7/video/", {{"Range", "bytes=100-199"}});
    auto b = staticHost.Get("/lumetta/7/video/", {{"Range", "bytes=100-199"}});
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->status, 206);
    EXPECT_EQ(b->status, 206);
    EXPECT_EQ(a->get_header_value("Content-Range"), b->get_header_value("Content-Range"));
    EXPECT_EQ(a->body, b->body);
}
