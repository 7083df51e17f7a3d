// What a handler answers: a status, its own header fields and a body that is text, a slice of
// bytes held elsewhere (the small-file cache) or a piece of an open file (sent by sendfile, at
// a rate if one is given). The HTTP layer adds Date, Content-Length and Connection itself and
// drops the body where HTTP has none (HEAD, 204, 304).
//
//   return HttpResponse::text(200, "ok", "text/plain");
//   HttpResponse r = HttpResponse::text(405, R"({"error":"method not allowed"})", "application/json");
//   r.headers.emplace_back("Allow", "GET, HEAD");
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lumetta::server::http {

// An open descriptor with one owner; closed when it goes.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd)
        : m_fd(fd)
    {
    }
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    int fd() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset();

private:
    int m_fd = -1;
};

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    int status = 200;
    HeaderFields headers;
    std::string body;                              // a text body, unless bytes or file is set
    std::shared_ptr<const std::string> bytes;      // or: length bytes of *bytes from offset
    FileHandle file;                               // or: length bytes of the file from offset
    uint64_t offset = 0;
    uint64_t length = 0;
    uint64_t rate = 0;                             // bytes per second for a file body; 0: as fast as it goes
    bool close = false;                            // close the connection after this answer

    uint64_t contentLength() const { return file || bytes ? length : body.size(); }

    static HttpResponse text(int status, std::string body, std::string_view type);
    // {"error": message}, the message escaped as a JSON string.
    static HttpResponse error(int status, std::string_view message);
};

// "Not Found" for 404; "" for a code without a phrase of its own.
std::string_view reasonPhrase(int status);

// Whether an answer with this status carries a body at all (1xx, 204 and 304 do not).
inline bool statusHasBody(int status) { return status >= 200 && status != 204 && status != 304; }

} // namespace lumetta::server::http
