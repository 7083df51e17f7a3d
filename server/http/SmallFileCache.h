// Small files kept in memory, so that the lists and pictures every app asks for are answered
// without opening, reading and closing them each time. An entry is used only while the file
// on disk is still the one it was read from (device, inode, size and modification time to the
// nanosecond, checked by the caller's stat), so a republished file is read again at once.
//
//   SmallFileCache cache(64 << 20);
//   struct stat info; ::stat(path, &info);
//   if (auto bytes = cache.bytesOf(path, info)) send(*bytes);   // none: too large, or unreadable
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <sys/stat.h>

namespace lumetta::server::http {

class SmallFileCache {
public:
    // A file larger than this is never kept.
    static constexpr size_t kMaxEntryBytes = 1 << 20;

    // capacity: all entries together; 0 keeps nothing.
    explicit SmallFileCache(size_t capacity)
        : m_capacity(capacity)
    {
    }

    // The bytes of the regular file at path as `info` describes it: from memory when they are
    // there, read (and kept) otherwise. None when the file is too large for the cache, or changed
    // or failed while it was read: the caller then serves it from the file.
    std::shared_ptr<const std::string> bytesOf(const std::string& path, const struct stat& info);

private:
    struct Entry {
        std::shared_ptr<const std::string> bytes;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        timespec modified{};
        uint64_t lastUsed = 0;
    };

    static bool sameFile(const Entry& entry, const struct stat& info);
    void makeRoom(size_t bytes);

    const size_t m_capacity;
    std::mutex m_mutex;
    std::unordered_map<std::string, Entry> m_entries;
    size_t m_used = 0;
    uint64_t m_clock = 0;
};

} // namespace lumetta::server::http
