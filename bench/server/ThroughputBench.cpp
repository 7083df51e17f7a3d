#include "ThroughputBench.h"

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "BenchSockets.h"
#include "ContentStore.h"
#include "LocalNginx.h"
#include "RequestLoad.h"
#include "ServerSettings.h"
#include "StaticExport.h"

namespace lumetta::server::bench {

namespace {

// One GET with a plain socket, so the client costs as little as possible; the body is counted,
// not kept. Seconds taken, or a negative number when the answer was short.
double download(int port, const std::string& path, uint64_t expected)
{
    auto started = Clock::now();
    int fd = connectFrom("127.0.0.1", port);
    if (fd < 0)
        return -1;
    std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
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
    double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return total == expected ? seconds : -1;
}

// MB/s of `connections` downloads of the whole file at once, or a negative number when one was short.
double downloadRate(int port, const std::string& path, uint64_t bytes, int connections)
{
    std::vector<double> seconds(static_cast<size_t>(connections));
    std::vector<std::thread> clients;
    auto started = Clock::now();
    for (int i = 0; i < connections; ++i)
        clients.emplace_back([&, i] { seconds[static_cast<size_t>(i)] = download(port, path, bytes); });
    for (auto& c : clients)
        c.join();
    double wall = std::chrono::duration<double>(Clock::now() - started).count();
    if (std::any_of(seconds.begin(), seconds.end(), [](double s) { return s < 0; }))
        return -1;
    return static_cast<double>(bytes) * connections / wall / 1e6;
}

struct Figure {
    const char* name;
    const char* unit;
    std::vector<double> ours, theirs;
};

void print(const Figure& f)
{
    auto bad = [](const std::vector<double>& v) { return v.empty() || std::any_of(v.begin(), v.end(), [](double x) { return x <= 0; }); };
    if (bad(f.ours) || bad(f.theirs)) {
        std::printf("  %-34s a run failed (short answer or errors): no figure\n", f.name);
        return;
    }
    const double ours = median(f.ours), theirs = median(f.theirs);
    // Ratios run by run, since both ran side by side in each: their median is the figure.
    std::vector<double> ratios;
    for (size_t i = 0; i < f.ours.size() && i < f.theirs.size(); ++i)
        ratios.push_back(f.ours[i] / f.theirs[i]);
    std::printf("  %-34s lumetta-server %8.0f %s, nginx %8.0f %s: %.2fx nginx (runs from %.2fx to %.2fx; goal >= 1.0)\n",
                f.name, ours, f.unit, theirs, f.unit, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
}

} // namespace

void runThroughput(const ThroughputSetup& setup)
{
    const std::string threads = std::to_string(setup.threads);
    ServerProcess server(setup.serverBinary, {"--content", setup.content.string(), "--db", (setup.dir / "throughput.db").string(),
                                              "--threads", threads});
    // nginx on the exported tree, as a deployment would have it.
    ServerSettings settings;
    settings.contentDir = setup.content.string();
    std::string error;
    const std::filesystem::path tree = setup.dir / "tree";
    if (!exportStaticTree(ContentStore(setup.content), settings, tree, &error)) {
        std::printf("throughput: cannot export the tree: %s\n", error.c_str());
        return;
    }
    // The catalogue as both answer it: the server adds each video's size and digest to the
    // stored file, and the export holds that same answer.
    std::error_code sizeError;
    const auto catalogueBytes = std::filesystem::file_size(tree / "lumetta" / "index.json", sizeError);
    if (sizeError) {
        std::printf("throughput: the exported tree holds no catalogue: %s\n", sizeError.message().c_str());
        return;
    }
    std::filesystem::create_directories(setup.dir / "nginx");
    LocalNginx nginx(tree, setup.dir / "nginx", setup.nginxBinary, LUMETTA_NGINX_TEMPLATE,
                     {{"@WORKERS@", threads}, {"@ACCESS_LOG@", "off"}});
    if (!server.ready()) {
        std::printf("throughput: lumetta-server did not start\n");
        return;
    }
    if (::access(setup.nginxBinary.c_str(), X_OK) != 0) {
        std::printf("throughput: nginx not installed at %s: no comparison\n", setup.nginxBinary.c_str());
        return;
    }
    if (!nginx.ready()) {
        std::string why = nginx.errors();
        std::printf("throughput: nginx did not start; its error log says:\n%s\n", why.empty() ? "(nothing)" : why.c_str());
        return;
    }

    Figure single{"one download", "MB/s", {}, {}};
    Figure four{"4 connections at once", "MB/s", {}, {}};
    Figure small{"catalogue, 50 connections", "req/s", {}, {}};
    const LoadOptions load{.connections = 50, .threads = setup.clientThreads};
    // Warm the page cache and both servers.
    download(server.port(), setup.videoPath, setup.videoBytes);
    download(nginx.port(), setup.videoPath, setup.videoBytes);
    for (int run = 0; run < setup.runs; ++run) {
        // Who goes first alternates, so that neither always meets a cooler or warmer machine.
        const bool oursFirst = run % 2 == 0;
        auto both = [&](auto measure, Figure& f) {
            if (oursFirst)
                f.ours.push_back(measure(server.port()));
            f.theirs.push_back(measure(nginx.port()));
            if (!oursFirst)
                f.ours.push_back(measure(server.port()));
        };
        both([&](int port) { return downloadRate(port, setup.videoPath, setup.videoBytes, 1); }, single);
        both([&](int port) { return downloadRate(port, setup.videoPath, setup.videoBytes, 4); }, four);
        both([&](int port) {
            auto result = runRequestLoad(port, "/lumetta/", catalogueBytes, load);
            return result.failed ? -1.0 : result.perSecond;
        }, small);
    }
    std::printf("throughput against nginx %s (%u worker processes, no access log; lumetta-server with %u threads and its "
                "request log, each its own process; %d runs, medians, %d client threads):\n",
                setup.nginxBinary.c_str(), setup.threads, setup.threads, setup.runs, setup.clientThreads);
    print(single);
    print(four);
    print(small);
}

} // namespace lumetta::server::bench
