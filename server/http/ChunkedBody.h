// Decodes a chunked request body (RFC 9112 section 7.1) as its bytes arrive. The framing is read
// strictly: every line ends in CRLF, sizes are hex within 15 digits, a chunk's data is followed by
// CRLF and nothing else, and trailer fields are bounded and dropped. Anything else is Bad, after
// which the connection cannot be trusted and is closed.
//
//   ChunkedBody chunked(16384);
//   auto status = chunked.feed(buffer, &consumed, [&](std::string_view data) { body += data; });
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace lumetta::server::http {

class ChunkedBody {
public:
    enum class Status { NeedMore, Done, Bad };

    explicit ChunkedBody(size_t maxTrailerBytes)
        : m_maxTrailerBytes(maxTrailerBytes)
    {
    }

    // Takes what it can of input, handing chunk data to onData; *consumed says how much. A line
    // not yet whole stays with the caller, who passes it again with more appended.
    Status feed(std::string_view input, size_t* consumed, const std::function<void(std::string_view)>& onData);
    void reset();

private:
    enum class Stage { Size, Data, DataEnd, Trailers, Done };

    Stage m_stage = Stage::Size;
    uint64_t m_remaining = 0;
    size_t m_scanned = 0;
    size_t m_trailerBytes = 0;
    const size_t m_maxTrailerBytes;
};

} // namespace lumetta::server::http
