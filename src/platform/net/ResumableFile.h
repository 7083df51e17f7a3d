// The target of a resumable download: the file itself holds what arrived so far and grows on
// the next attempt. Nothing in it changes until the answer has said where its bytes belong:
// startAt(size()) appends the rest of a 206, startAt(0) starts the file over for a 200.
//
//   ResumableFile file;
//   if (!file.open(target)) fail(file.error());
//   ask("Range: bytes=" + std::to_string(file.size()) + "-");
//   file.startAt(offset); file.write(data, n); file.close();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/WriteBehind.h"

namespace platform::net {

class ResumableFile {
public:
    ResumableFile() = default;
    ~ResumableFile() { close(); }
    ResumableFile(const ResumableFile&) = delete;
    ResumableFile& operator=(const ResumableFile&) = delete;

    // Looks at the target without changing it: false when it is no regular file, or is missing
    // and its folder cannot take it.
    bool open(const std::string& targetPath);
    // Bytes the target held when opened.
    std::int64_t size() const { return m_size; }
    // Keeps the first `offset` bytes (at most size()) and writes on after them.
    bool startAt(std::int64_t offset);
    bool write(const char* data, std::size_t size);
    // Syncs and closes what was written, so what a later attempt finds is really on the disk;
    // false when that failed. Does nothing when nothing was started.
    bool close();

    bool isStarted() const { return m_fd >= 0; }
    // The target's size after what was written: what the next attempt resumes from.
    std::int64_t bytes() const { return m_bytes; }
    const std::string& error() const { return m_error; }

private:
    std::string m_path;
    int m_fd = -1;
    std::int64_t m_size = 0;
    std::int64_t m_bytes = 0;
    WriteBehind m_behind;
    std::string m_error;
};

} // namespace platform::net
