/*
 * Picks, stores and reloads the header value that ties a partial download to one version of its
 * source. fromHeaders() prefers an ETag over Last-Modified, write() stores the choice as a
 * prefixed line, and read() turns that line back into a validator. write() and read() share
 * prefixOf(), so changing a prefix makes files already on disk read as none.
 */
#include "platform/net/ResumeValidator.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "platform/WriteAll.h"
#include "platform/net/HeaderValues.h"

namespace platform::net {

namespace {

constexpr std::size_t kMaxValueBytes = 512;

// Applied to values from the network and from disk alike: a CR or LF inside one would end the
// request header it is sent in.
bool sendable(const std::string& value) {
    if (value.empty() || value.size() > kMaxValueBytes) return false;
    for (unsigned char c : value)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

const char* prefixOf(ResumeValidator::Kind kind) {
    return kind == ResumeValidator::Kind::ETag ? "etag " : "modified ";
}

} // namespace

std::optional<ResumeValidator> ResumeValidator::fromHeaders(const HttpHeaders& headers) {
    // Two ETag headers count as no ETag, and Last-Modified then gets its turn.
    const auto etags = findHeaders(headers, "ETag");
    // One strong tag: "W/" marks a weak one, which If-Range may not carry.
    if (etags.size() == 1 && sendable(etags.front()) && etags.front().rfind("W/", 0) != 0)
        return ResumeValidator{Kind::ETag, etags.front()};
    const auto modified = findHeaders(headers, "Last-Modified");
    if (modified.size() == 1 && sendable(modified.front())) return ResumeValidator{Kind::LastModified, modified.front()};
    return std::nullopt;
}

std::optional<ResumeValidator> ResumeValidator::read(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    // The longest valid line is 512 bytes of value, 9 of "modified " and a newline, 522 in all. It
    // leaves room in the 544 bytes, so a read that fills the buffer means the file is too long.
    char buffer[kMaxValueBytes + 32];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return std::nullopt;
    std::string line(buffer, static_cast<std::size_t>(n));
    if (!line.empty() && line.back() == '\n') line.pop_back();
    for (Kind kind : {Kind::ETag, Kind::LastModified}) {
        const std::string prefix = prefixOf(kind);
        if (line.rfind(prefix, 0) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (!sendable(value)) return std::nullopt;
        return ResumeValidator{kind, std::move(value)};
    }
    return std::nullopt;
}

bool ResumeValidator::write(const std::string& path) const {
    const std::string temporary = path + ".tmp";
    // O_TRUNC clears what an interrupted attempt left behind, and O_NOFOLLOW makes the open fail
    // if the temporary's name is a symbolic link.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    const std::string line = prefixOf(kind) + value + "\n";
    const bool written = writeAll(fd, line.data(), line.size()) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

void ResumeValidator::remove(const std::string& path) { ::unlink(path.c_str()); }

} // namespace platform::net
