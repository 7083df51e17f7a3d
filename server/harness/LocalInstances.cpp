/*
 * Starts the server processes one after another, on separate loopback ports but with one database
 * and one content directory, and waits until each takes a TCP connection. Their ports then become
 * the upstream list of the nginx started last. Ready is set at the very end, so a failure on the
 * way leaves it false, with the processes started so far still owned and stopped by the
 * destructor.
 */
#include "LocalInstances.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumetta::server {

namespace fs = std::filesystem;

namespace {

bool accepts(int port)
{
    // Connecting is the whole check: no request is sent, and the connection is closed at once.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// m_options is declared before the two vectors and so is initialised first; their sizes are read
// from it, not from the moved argument.
LocalInstances::LocalInstances(Options options)
    : m_options(std::move(options))
    , m_instances(m_options.count)
    , m_ports(m_options.count, 0)
{
    fs::create_directories(m_options.dir / "content");
    fs::create_directories(m_options.dir / "tree");
    for (size_t i = 0; i < m_options.count; ++i)
        if (!startInstance(i))
            return;
    if (m_options.front) {
        std::string upstreams;
        for (int port : m_ports)
            upstreams += "server 127.0.0.1:" + std::to_string(port) + " max_fails=1 fail_timeout=5s; ";
        m_nginx = std::make_unique<LocalNginx>(m_options.dir / "tree", m_options.dir / "nginx", m_options.nginx,
                                               m_options.nginxTemplate,
                                               std::map<std::string, std::string>{{"@UPSTREAMS@", upstreams}});
        if (!m_nginx->ready())
            return;
    }
    m_ready = true;
}

LocalInstances::~LocalInstances()
{
    // The front goes first, so that it does not forward requests to instances that are stopping.
    m_nginx.reset();
    for (auto& instance : m_instances)
        if (instance) {
            // wait() follows with SIGKILL after 10 seconds. Slots that startInstance() did not
            // reach are null.
            instance->kill(SIGTERM);
            instance->wait(10);
        }
}

bool LocalInstances::startInstance(size_t i)
{
    const fs::path log = m_options.dir / ("instance-" + std::to_string(i) + ".log");
    // A port free a moment ago may be taken before the instance binds it: then try another.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_ports[i] = freeLoopbackPort();
        std::vector<std::string> args = {m_options.server, "--port", std::to_string(m_ports[i]),
                                         "--bind", "127.0.0.1", "--content", (m_options.dir / "content").string(),
                                         "--db", m_options.db, "--threads", std::to_string(m_options.threads),
                                         "--db-pool", std::to_string(m_options.dbPool), "--per-address", "4096"};
        if (!m_options.passwordFile.empty()) {
            args.push_back("--db-password-file");
            args.push_back(m_options.passwordFile);
        }
        // Replacing the pointer kills and reaps the process of the previous attempt; its output
        // stays in the log, which is appended to.
        m_instances[i] = std::make_unique<ChildProcess>(args, log, SIGKILL);
        // About 5 seconds (200 times 25 ms) to begin listening. A process that exits, for instance
        // because its port was taken, ends the loop early and leads to the next attempt.
        for (int wait = 0; wait < 200 && m_instances[i]->running(); ++wait) {
            if (accepts(m_ports[i]))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    return false;
}

std::string LocalInstances::errors() const
{
    std::string text;
    for (size_t i = 0; i < m_options.count; ++i)
        text += readAll(m_options.dir / ("instance-" + std::to_string(i) + ".log"));
    if (m_nginx)
        text += m_nginx->errors();
    return text;
}

} // namespace lumetta::server
