// bench_server: lumetta-server against nginx serving the same exported tree, each its own process
// and run side by side, for one large video download, the same on 4 connections at once and the
// catalogue on 50 kept-alive connections; then how the server answers while 1,000 idle and 50
// trickling connections are held open, its memory with 10,000 idle ones, and 200 concurrent
// downloads and ranges checked byte for byte.
//
//   bench_server [--size-mb 200] [--runs 9] [--threads 4] [--client-threads 4] [--parts throughput,slow,ranges]
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/resource.h>

#include "SlowClientBench.h"
#include "ThroughputBench.h"

namespace fs = std::filesystem;
using namespace lumetta::server;

namespace {

// A catalogue the size of a real one: every episode once per device class, the iPad ones with
// pks from 1 (so that the two videos below are in it and go into the exported tree).
std::string catalogueOf(int episodes)
{
    std::string json = "[";
    for (int i = 0; i < episodes; ++i) {
        for (const char* device : {"iPad", "iPhone"}) {
            if (json.size() > 1)
                json += ",";
            json += R"({"id":"episode_)" + std::to_string(i) + R"(","language":"ru","device":")" + device + R"(","pk":)"
                + std::to_string(std::strcmp(device, "iPad") == 0 ? 1 + i : 101 + i)
                + R"(,"title":"Серия номер )" + std::to_string(i)
                + R"(","description":"Лаборатория, лампы и вирусы: что случится в этот раз, узнает тот, кто досмотрит до конца."})";
        }
    }
    return json + "]";
}

} // namespace

int main(int argc, char** argv)
{
    uint64_t sizeMb = 200;
    int runs = 9;
    unsigned threads = 4;
    int clientThreads = 4;
    std::string parts = "throughput,slow,ranges";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--size-mb") == 0)
            sizeMb = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--threads") == 0)
            threads = static_cast<unsigned>(std::clamp(std::atoi(argv[i + 1]), 1, 64));
        else if (std::strcmp(argv[i], "--client-threads") == 0)
            clientThreads = std::clamp(std::atoi(argv[i + 1]), 1, 50);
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
    const std::string catalogue = catalogueOf(40);
    std::ofstream(content / "catalogue.json", std::ios::binary) << catalogue;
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
    if (wanted("throughput"))
        bench::runThroughput({.serverBinary = LUMETTA_SERVER_BINARY,
                              .nginxBinary = LUMETTA_NGINX_BINARY,
                              .content = content,
                              .dir = dir,
                              .videoPath = "/lumetta/1/video/",
                              .videoBytes = size,
                              .threads = threads,
                              .runs = runs,
                              .clientThreads = clientThreads});
    if (wanted("slow"))
        bench::runSlowClients(LUMETTA_SERVER_BINARY, content, dir);
    if (wanted("ranges"))
        bench::runConcurrentRanges(LUMETTA_SERVER_BINARY, content, dir, "/lumetta/2/video/", small);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
