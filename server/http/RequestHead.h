// Reads a request's head (request line and header fields) as its bytes arrive, held to the
// HTTP/1.1 message rules (RFC 9112) and to the server's bounds, and says how its body is framed.
//
//   RequestHeadParser parser(limits);
//   auto result = parser.feed(buffer, &consumed, request);   // call again as more bytes arrive
//   if (result.state == HeadState::Refused) answer(result.status, result.message), then close;
//   if (result.state == HeadState::Done) read parser.framing() ...
//
// Every refusal is final for the connection: once a head is wrong, where the next message
// begins cannot be trusted (request smuggling), so the connection is closed after the answer.
// A single LF is taken as a line end, as RFC 9112 allows; a CR anywhere else is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "HttpRequest.h"
#include "HttpText.h"

namespace lumetta::server::http {

struct HeadLimits {
    size_t maxTarget = 8192;        // bytes of the request target: more is 414
    size_t maxHeaderBytes = 16384;  // all header field lines together: more is 431
    size_t maxHeaders = 100;        // header field lines: more is 431
};

enum class HeadState { NeedMore, Done, Refused };

struct HeadResult {
    HeadState state = HeadState::NeedMore;
    int status = 0;              // when refused: 400, 414, 417, 431, 501 or 505
    const char* message = "";    // when refused: what was wrong, for the answer and the log
};

enum class BodyFraming { None, Length, Chunked };

class RequestHeadParser {
public:
    explicit RequestHeadParser(HeadLimits limits)
        : m_limits(limits)
    {
    }

    // Takes the complete lines at the start of input into request and says how many bytes it
    // took; the rest (a partial line, or what follows the head) stays with the caller, who
    // passes it again, with more appended, on the next call.
    HeadResult feed(std::string_view input, size_t* consumed, HttpRequest& request);

    // For the next request on the connection.
    void reset();

    // Known once the head is done.
    BodyFraming framing() const { return m_framing; }
    uint64_t contentLength() const { return m_contentLength; }
    bool keepAlive() const { return m_keepAlive; }
    bool expectsContinue() const { return m_expectContinue; }

private:
    HeadResult requestLine(std::string_view line, HttpRequest& request);
    HeadResult fieldLine(std::string_view line, HttpRequest& request);
    HeadResult finish(HttpRequest& request);

    HeadLimits m_limits;
    bool m_inFields = false;
    size_t m_scanned = 0;       // bytes of the current partial line already searched for its end
    size_t m_fieldBytes = 0;
    size_t m_headBytes = 0;
    BodyFraming m_framing = BodyFraming::None;
    uint64_t m_contentLength = 0;
    bool m_keepAlive = true;
    bool m_expectContinue = false;
};

// Decodes %XX escapes; none when an escape is malformed or decodes to NUL.
std::optional<std::string> percentDecodePath(std::string_view encoded);

} // namespace lumetta::server::http
