/*
 * Hashes video files and remembers each result by path, next to the file version it was computed
 * for. A lookup takes the current version first, answers from the map if it is equal, and
 * otherwise reads the file whole.
 */
#include "VideoDigests.h"

#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/net/Sha256.h"

namespace lumetta::server {

namespace fs = std::filesystem;

std::optional<FileVersion> versionOf(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2'000'000'005.
    return FileVersion{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                       static_cast<uint64_t>(info.st_size),
                       static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::optional<VideoDigest> VideoDigests::of(const fs::path& path)
{
    auto before = versionOf(path);
    if (!before)
        return std::nullopt;
    auto found = m_entries.find(path.string());
    // An entry of another version falls through to a new read and is overwritten below.
    if (found != m_entries.end() && found->second.version == *before)
        return found->second.digest;
    auto sha = platform::net::sha256OfFile(path.string());
    // A file replaced while it was read gives a digest of neither version: keep none.
    if (!sha || versionOf(path) != before)
        return std::nullopt;
    VideoDigest digest{before->size, *sha};
    m_entries[path.string()] = {*before, digest};
    return digest;
}

void VideoDigests::keepOnly(const std::vector<fs::path>& paths)
{
    std::set<std::string> keep;
    for (const auto& path : paths)
        keep.insert(path.string());
    // erase returns the next iterator; stepping from the erased one would be undefined.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = keep.count(it->first) ? std::next(it) : m_entries.erase(it);
}

} // namespace lumetta::server
