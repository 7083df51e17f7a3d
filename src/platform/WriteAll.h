// Writes a whole buffer to a file descriptor: write() may take only part of it, or be cut short
// by a signal. False (with errno set) on any other failure.
#pragma once

#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace platform {

inline bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace platform
