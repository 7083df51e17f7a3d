// Hands a long download's bytes to the disk while the download goes on. Without it a film sits
// whole in the page cache (the kernel's background writeback starts only at gigabytes of dirty
// memory) and the sync that must precede its promotion writes hundreds of megabytes at the very
// end, after the network is done. Asking the kernel to start writing each finished window keeps
// the disk busy alongside the network, so that final sync finds little left to do.
//
// Only a hint: it never waits and never fails a download; the final fsync remains the one
// guarantee (and the one error report) that the bytes are on the disk.
//
//   WriteBehind behind;
//   behind.reset(fd, offset);          // writing begins at `offset`
//   write(fd, ...); behind.wrote(end); // the file now holds bytes up to `end`
#pragma once

#include <cstdint>

namespace platform::net {

class WriteBehind {
public:
    static constexpr std::int64_t kWindowBytes = 8LL << 20;

    explicit WriteBehind(std::int64_t windowBytes = kWindowBytes) : m_window(windowBytes) {}

    void reset(int fd, std::int64_t offset) {
        m_fd = fd;
        m_startedTo = offset;
    }
    // Starts the writing of the bytes since the last window once they fill one.
    void wrote(std::int64_t end);

private:
    std::int64_t m_window;
    int m_fd = -1;
    std::int64_t m_startedTo = 0; // bytes before this offset are already on their way
    bool m_unsupported = false;   // the file system does not take the hint
};

} // namespace platform::net
