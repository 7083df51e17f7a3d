// lumetta-server against nginx, each its own process on the same content (nginx on the exported
// tree, with as many workers as the server has threads and no access log), run by run side by
// side: one large download, the same on 4 connections at once, and small requests (the
// catalogue) on 50 kept-alive connections. Prints each figure and its ratio to nginx.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace lumetta::server::bench {

struct ThroughputSetup {
    std::string serverBinary;
    std::string nginxBinary;
    std::filesystem::path content;   // lumetta-server's content directory
    std::filesystem::path dir;       // room for the tree, nginx's prefix and the database
    std::string videoPath;           // the large video's request path
    uint64_t videoBytes = 0;
    unsigned threads = 4;
    int runs = 9;
    int clientThreads = 4;
};

void runThroughput(const ThroughputSetup& setup);

} // namespace lumetta::server::bench
