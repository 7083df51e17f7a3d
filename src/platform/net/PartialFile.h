// The file a download writes into before it is complete: a temporary next to the target, so the
// final rename stays on one file system and is atomic. An earlier file of the target's name is
// only replaced when the transfer completes; on failure the temporary goes away and the target
// stays as it was.
//
//   PartialFile part;
//   if (!part.open(target)) fail(part.error());
//   part.write(data, n);
//   ok ? part.commit() : part.discard();
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/net/WriteBehind.h"

namespace platform::net {

class PartialFile {
public:
    PartialFile() = default;
    ~PartialFile() { discard(); }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;

    // Creates the temporary beside `targetPath`; false (with error()) when it cannot.
    bool open(const std::string& targetPath);
    bool write(const char* data, std::size_t size);
    // Closes the temporary and renames it over the target; false (temporary removed) on failure.
    bool commit();
    // Closes and removes the temporary; does nothing when nothing is open.
    void discard();

    bool isOpen() const { return m_fd >= 0; }
    const std::string& error() const { return m_error; }
    const std::string& temporaryPath() const { return m_tempPath; }

private:
    int m_fd = -1;
    std::int64_t m_bytes = 0;
    WriteBehind m_behind;
    std::string m_target;
    std::string m_tempPath;
    std::string m_error;
};

} // namespace platform::net
