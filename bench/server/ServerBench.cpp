// bench_server: how fast one large video download runs on loopback from lumetta-server, next to
// nginx serving the same file from an exported tree (median of several runs each); then how the
// server answers while 1,000 idle and 50 trickling connections are held open, its memory with
// 10,000 idle ones, and 200 concurrent downloads and ranges checked byte for byte.
//
//   bench_server [--size-mb 200] [--runs 9] [--parts throughput,slow,ranges]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ContentStore.h"
#include "LocalNginx.h"
#include "LumettaServer.h"
#include "SlowClientBench.h"
#include "StaticExport.h"

namespace fs = std::filesystem;
using namespace lumetta::server;

namespace {

int connectLoopback(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One GET with a plain socket, so the client costs as little as possible; the body is counted,
// not kept. Seconds taken, or a negative number when the answer was short.
double download(int port, const std::string& path, uint64_t expected)
{
    auto started = std::chrono::steady_clock::now();
    int fd = connectLoopback(port);
    if (fd < 0)
        return -1;
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return -1;
    }
    std::vector<char> buffer(1 << 20);
    uint64_t total = 0;
    std::string head;
    bool inBody = false;
    for (;;) {
        ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            break;
        if (inBody) {
            total += static_cast<uint64_t>(got);
            continue;
        }
        head.append(buffer.data(), static_cast<size_t>(got));
        if (auto end = head.find("\r\n\r\n"); end != std::string::npos) {
            inBody = true;
            total = head.size() - end - 4;
        }
    }
    ::close(fd);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return total == expected ? seconds : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t sizeMb = 200;
    int runs = 9;
    std::string parts = "throughput,slow,ranges";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size-mb") == 0)
            sizeMb = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--parts") == 0)
            parts = argv[i + 1];
    }
    // 10,000 idle connections need as many descriptors.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    auto wanted = [&](const char* part) { return parts.find(part) != std::string::npos; };
    if (sizeMb == 0)
        sizeMb = 1;
    const uint64_t size = sizeMb * 1000 * 1000;

    std::string pattern = (fs::temp_directory_path() / "lumetta-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::cerr << "cannot make a temporary directory\n";
        return 1;
    }
    fs::path dir = pattern;
    fs::path content = dir / "content";
    fs::create_directories(content / "episodes" / "1");
    std::ofstream(content / "catalogue.json") << R"([{"id":"big","language":"ru","device":"iPad","pk":1,"title":"big","description":""}])";
    {
        std::ofstream video(content / "episodes" / "1" / "video.mp4", std::ios::binary);
        std::vector<char> block(1000 * 1000);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
        for (uint64_t i = 0; wanted("throughput") && i < sizeMb; ++i)
            video.write(block.data(), static_cast<std::streamsize>(block.size()));
    }
    // A smaller video for the concurrent downloads, with bytes that differ at every offset.
    std::string small(4 * 1000 * 1000 + 17, '\0');
    {
        uint32_t x = 2463534242u;
        for (auto& b : small) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<char>(x & 0xff);
        }
        fs::create_directories(content / "episodes" / "2");
        std::ofstream(content / "episodes" / "2" / "video.mp4", std::ios::binary).write(small.data(), static_cast<std::streamsize>(small.size()));
    }
    if (wanted("slow"))
        lumetta::server::bench::runSlowClients(LUMETTA_SERVER_BINARY, content, dir);
    if (wanted("ranges"))
        lumetta::server::bench::runConcurrentRanges(LUMETTA_SERVER_BINARY, content, dir, "/lumetta/2/video/", small);
    if (!wanted("throughput")) {
        std::error_code ec;
        fs::remove_all(dir, ec);
        return 0;
    }

    ServerSettings settings;
    settings.port = 0;
    settings.contentDir = content.string();
    settings.dbPath = (dir / "bench.db").string();
    std::ostringstream quiet;
    LumettaServer server(settings, quiet);
    std::string error;
    if (!server.open(&error)) {
        std::cerr << error << "\n";
        return 1;
    }
    std::thread serving([&] { server.serve(); });

    // nginx on the exported tree.
    fs::path tree = dir / "tree";
    fs::path prefix = dir / "nginx";
    fs::create_directories(prefix);
    ContentStore store(content);
    if (!exportStaticTree(store, settings, tree, &error)) {
        std::cerr << error << "\n";
        return 1;
    }
    LocalNginx nginxServer(tree, prefix, LUMETTA_NGINX_BINARY);
    const bool haveNginx = nginxServer.ready();
    const int nginxPort = nginxServer.port();

    const std::string path = "/lumetta/1/video/";
    std::vector<double> ours, theirs;
    download(server.port(), path, size);   // warm the page cache
    for (int run = 0; run < runs; ++run) {
        ours.push_back(download(server.port(), path, size));
        if (haveNginx)
            theirs.push_back(download(nginxPort, path, size));
    }

    // The median, and the best run: on a shared machine the best is the closer view of what the
    // server can do, the median of what it did.
    struct Rates {
        double median = 0;
        double best = 0;
    };
    auto report = [&](const char* name, const std::vector<double>& seconds) {
        if (std::any_of(seconds.begin(), seconds.end(), [](double s) { return s < 0; })) {
            std::printf("%-14s a download came back short\n", name);
            return Rates{};
        }
        double m = median(seconds);
        double fastest = *std::min_element(seconds.begin(), seconds.end());
        Rates rates{static_cast<double>(size) / m / 1e6, static_cast<double>(size) / fastest / 1e6};
        std::printf("%-14s median %.3f s for %llu MB = %.0f MB/s, best %.0f MB/s (runs:", name, m,
                    static_cast<unsigned long long>(sizeMb), rates.median, rates.best);
        for (double s : seconds)
            std::printf(" %.3f", s);
        std::printf(")\n");
        return rates;
    };
    Rates ourRate = report("lumetta-server", ours);
    if (haveNginx) {
        Rates theirRate = report("nginx", theirs);
        if (ourRate.median > 0 && theirRate.median > 0)
            std::printf("ratio lumetta-server / nginx throughput: %.2f by medians, %.2f by best runs (goal >= 0.9)\n",
                        ourRate.median / theirRate.median, ourRate.best / theirRate.best);
    } else if (::access(LUMETTA_NGINX_BINARY, X_OK) != 0) {
        std::printf("nginx not installed at %s: no comparison\n", LUMETTA_NGINX_BINARY);
    } else {
        std::string why = nginxServer.errors();
        std::printf("nginx did not start on port %d: no comparison; its error log says:\n%s\n", nginxPort,
                    why.empty() ? "(nothing)" : why.c_str());
    }

    server.stop();
    serving.join();
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
