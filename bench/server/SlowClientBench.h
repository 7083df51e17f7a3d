// The benchmark parts beside the throughput run, each against lumetta-server as a child process.
#pragma once

#include <filesystem>
#include <string>

namespace lumetta::server::bench {

// Probe and catalogue requests on an idle server, then with 1,000 idle and 50 trickling
// connections held open; then the server's memory with 10,000 idle connections.
void runSlowClients(const std::string& binary, const std::filesystem::path& content, const std::filesystem::path& dir);

// 200 concurrent whole downloads and ranges, each checked byte for byte against the file.
void runConcurrentRanges(const std::string& binary, const std::filesystem::path& content,
                         const std::filesystem::path& dir, const std::string& videoPath, const std::string& video);

} // namespace lumetta::server::bench
