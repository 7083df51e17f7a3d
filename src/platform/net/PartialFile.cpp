#include "platform/net/PartialFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

namespace platform::net {

bool PartialFile::open(const std::string& targetPath) {
    discard();
    m_target = targetPath;
    // A unique name, so two downloads of one target never write into each other's temporary.
    std::string pattern = targetPath + ".part-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        m_error = "cannot create " + pattern + ": " + std::strerror(errno);
        return false;
    }
    m_tempPath = name.data();
    m_file = fdopen(fd, "wb");
    if (!m_file) {
        m_error = "cannot write " + m_tempPath + ": " + std::strerror(errno);
        ::close(fd);
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
        return false;
    }
    return true;
}

bool PartialFile::write(const char* data, std::size_t size) {
    if (!m_file) return false;
    if (size == 0) return true;
    if (std::fwrite(data, 1, size, m_file) == size) return true;
    m_error = "cannot write " + m_tempPath + ": " + std::strerror(errno);
    return false;
}

bool PartialFile::commit() {
    if (!m_file) return false;
    // Synced before the rename: a power cut must not leave the target's name on an empty file.
    const bool flushed = std::fflush(m_file) == 0 && ::fsync(fileno(m_file)) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!flushed || !closed) {
        m_error = "cannot finish " + m_tempPath + ": " + std::strerror(errno);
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
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

} // namespace platform::net
