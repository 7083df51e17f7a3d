/*
 * Grows a download's target in place across attempts. open() only inspects the path and records
 * its size, startAt() opens the descriptor and cuts the file to the chosen offset, and write()
 * continues from there until close() syncs. m_size stays at what open() found, while m_bytes
 * follows the writes.
 */
#include "platform/net/ResumableFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/WriteAll.h"

namespace platform::net {

namespace {

// "a.bin" gives ".", "/a.bin" gives "/", and "/data/a.bin" gives "/data".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool ResumableFile::open(const std::string& targetPath) {
    close();
    m_path = targetPath;
    m_size = 0;
    m_bytes = 0;
    m_error.clear();
    struct stat info {};
    if (::stat(targetPath.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            m_error = "cannot write " + targetPath + ": not a regular file";
            return false;
        }
        m_size = info.st_size;
        m_bytes = m_size;
        return true;
    }
    const std::string folder = folderOf(targetPath);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || ::access(folder.c_str(), W_OK) != 0) {
        m_error = "cannot write " + targetPath + ": " + std::strerror(errno ? errno : ENOTDIR);
        return false;
    }
    return true;
}

bool ResumableFile::startAt(std::int64_t offset) {
    // ftruncate would pad a larger offset with zeros that never arrived: with 1000 bytes held,
    // 1000 is accepted and 1001 is not.
    if (m_fd >= 0 || offset < 0 || offset > m_size) return false;
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    // A new descriptor stands at 0 and ftruncate does not move it, so without the seek the first
    // write would overwrite the kept bytes.
    if (m_fd < 0 || ::ftruncate(m_fd, offset) != 0 || ::lseek(m_fd, offset, SEEK_SET) != offset) {
        m_error = "cannot write " + m_path + ": " + std::strerror(errno);
        if (m_fd >= 0) ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_bytes = offset;
    m_behind.reset(m_fd, offset);
    return true;
}

bool ResumableFile::write(const char* data, std::size_t size) {
    if (m_fd < 0) return false;
    if (!writeAll(m_fd, data, size)) {
        m_error = "cannot write " + m_path + ": " + std::strerror(errno);
        return false;
    }
    m_bytes += static_cast<std::int64_t>(size);
    m_behind.wrote(m_bytes);
    return true;
}

bool ResumableFile::close() {
    if (m_fd < 0) return true;
    const bool synced = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    // The system may give the closed number to another file, so m_behind must forget it.
    m_behind.reset(-1, 0);
    if (synced && closed) return true;
    m_error = "cannot finish " + m_path + ": " + std::strerror(errno);
    return false;
}

} // namespace platform::net
