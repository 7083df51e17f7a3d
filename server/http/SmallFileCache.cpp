#include "SmallFileCache.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "HttpResponse.h"

namespace lumetta::server::http {

namespace {

// The whole file, read through the descriptor; none when it does not hold `size` bytes now.
std::shared_ptr<const std::string> readExactly(int fd, size_t size)
{
    auto bytes = std::make_shared<std::string>(size, '\0');
    size_t got = 0;
    while (got < size) {
        ssize_t n = ::pread(fd, bytes->data() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return nullptr;
        got += static_cast<size_t>(n);
    }
    return bytes;
}

} // namespace

bool SmallFileCache::sameFile(const Entry& entry, const struct stat& info)
{
    return entry.device == info.st_dev && entry.inode == info.st_ino && entry.size == info.st_size
        && entry.modified.tv_sec == info.st_mtim.tv_sec && entry.modified.tv_nsec == info.st_mtim.tv_nsec;
}

std::shared_ptr<const std::string> SmallFileCache::bytesOf(const std::string& path, const struct stat& info)
{
    if (m_capacity == 0 || info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxEntryBytes
        || static_cast<size_t>(info.st_size) > m_capacity)
        return nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (auto it = m_entries.find(path); it != m_entries.end() && sameFile(it->second, info)) {
            it->second.lastUsed = ++m_clock;
            return it->second.bytes;
        }
    }
    // Read outside the lock; the descriptor's own stat must still be the caller's, so that what
    // is kept is the file the validators were made from.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat now {};
    if (!file || ::fstat(file.fd(), &now) != 0)
        return nullptr;
    Entry entry{nullptr, now.st_dev, now.st_ino, now.st_size, now.st_mtim, 0};
    if (!sameFile(entry, info))
        return nullptr;
    entry.bytes = readExactly(file.fd(), static_cast<size_t>(info.st_size));
    if (!entry.bytes)
        return nullptr;
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(path);
    if (it != m_entries.end()) {
        m_used -= it->second.bytes->size();
        m_entries.erase(it);
    }
    makeRoom(entry.bytes->size());
    entry.lastUsed = ++m_clock;
    m_used += entry.bytes->size();
    auto bytes = entry.bytes;
    m_entries.emplace(path, std::move(entry));
    return bytes;
}

void SmallFileCache::makeRoom(size_t bytes)
{
    // Least recently used first; the scan is over a few thousand entries at the most, and only
    // when the cache is full.
    while (!m_entries.empty() && m_used + bytes > m_capacity) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.lastUsed < oldest->second.lastUsed)
                oldest = it;
        m_used -= oldest->second.bytes->size();
        m_entries.erase(oldest);
    }
}

} // namespace lumetta::server::http
