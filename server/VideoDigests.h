// The size and SHA-256 of each episode video, computed once per version of the file: a file is
// read again only when its inode, size or modification time changed.
//
//   VideoDigests digests;
//   if (auto d = digests.of("content/episodes/101/video.mp4")) item["sha256"] = d->sha256;
//
// Not thread-safe: its one owner (CatalogueAnswer) calls it under its own lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumetta::server {

struct VideoDigest {
    uint64_t size = 0;
    std::string sha256;   // 64 lower case hex digits
};

// What tells one version of a file from another without reading it.
struct FileVersion {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    bool operator==(const FileVersion&) const = default;
};

// None when the path is not a regular file.
std::optional<FileVersion> versionOf(const std::filesystem::path& path);

class VideoDigests {
public:
    // None when the file is missing, not a regular file or cannot be read whole.
    std::optional<VideoDigest> of(const std::filesystem::path& path);
    // Forgets every file not named, so that removed episodes do not stay in memory.
    void keepOnly(const std::vector<std::filesystem::path>& paths);

private:
    struct Entry {
        FileVersion version;
        VideoDigest digest;
    };
    std::map<std::string, Entry> m_entries;
};

} // namespace lumetta::server
