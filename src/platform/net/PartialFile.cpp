/*
 * Streams a download into a uniquely named temporary and gives it the target's name only after its
 * bytes have been synced. open() creates the temporary, write() appends and tells m_behind the new
 * end offset, and either commit() or discard() ends the run. A descriptor of -1 means nothing is
 * open; write() and commit() then return false and leave the error text as it was.
 */
#include "platform/net/PartialFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "platform/WriteAll.h"

namespace platform::net {

bool PartialFile::open(const std::string& targetPath) {
    discard();
    m_target = targetPath;
    // A unique name, so two downloads of one target never write into each other's temporary.
    std::string pattern = targetPath + ".part-XXXXXX";
    // mkostemp replaces the X's in place, so it needs a writable, zero-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        m_error = "cannot create " + pattern + ": " + std::strerror(errno);
        return false;
    }
    m_tempPath = name.data();
    m_fd = fd;
    m_bytes = 0;
    m_behind.reset(m_fd, 0);
    return true;
}

bool PartialFile::write(const char* data, std::size_t size) {
    if (m_fd < 0) return false;
    if (!writeAll(m_fd, data, size)) {
        m_error = "cannot write " + m_tempPath + ": " + std::strerror(errno);
        return false;
    }
    m_bytes += static_cast<std::int64_t>(size);
    m_behind.wrote(m_bytes);
    return true;
}

bool PartialFile::commit() {
    if (m_fd < 0) return false;
    // Synced before the rename: a power cut must not leave the target's name on an empty file.
    const bool synced = ::fsync(m_fd) == 0;
    // close() may overwrite errno, so the reason for a failed sync is kept for the message below.
    const int syncErrno = errno;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (!synced || !closed) {
        m_error = "cannot finish " + m_tempPath + ": " + std::strerror(synced ? errno : syncErrno);
    } else if (std::rename(m_tempPath.c_str(), m_target.c_str()) != 0) {
        m_error = "cannot move " + m_tempPath + " to " + m_target + ": " + std::strerror(errno);
    } else {
        m_tempPath.clear();
        return true;
    }
    ::unlink(m_tempPath.c_str());
    m_tempPath.clear();
    return false;
}

void PartialFile::discard() {
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

} // namespace platform::net
