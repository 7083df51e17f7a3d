// A request's head and chunked body as they arrive: never a crash, never more taken than given,
// and a head that is taken holds only what the message rules allow (a token method, a path, field
// lines without CR, LF or NUL). Input: one byte that splits the rest into pieces, then the bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ChunkedBody.h"
#include "RequestHead.h"

using namespace lumetta::server::http;

namespace {

bool hasLineBreakOrNul(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const size_t step = 1 + data[0] % 64;
    const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    RequestHeadParser parser(HeadLimits{.maxTarget = 256, .maxHeaderBytes = 512, .maxHeaders = 16});
    HttpRequest request;
    std::string pending;
    size_t at = 0;
    HeadResult result;
    while (result.state == HeadState::NeedMore && at < input.size()) {
        pending.append(input.substr(at, step));
        at += step;
        size_t used = 0;
        result = parser.feed(pending, &used, request);
        if (used > pending.size())
            std::abort();
        pending.erase(0, used);
    }
    if (result.state == HeadState::Refused && (result.status < 400 || result.status > 505 || !*result.message))
        std::abort();
    if (result.state != HeadState::Done)
        return 0;
    if (!isToken(request.method) || request.path.empty() || (request.path[0] != '/' && request.path != "*")
        || request.path.find('\0') != std::string::npos)
        std::abort();
    for (const auto& [name, value] : request.headers)
        if (!isToken(name) || hasLineBreakOrNul(value))
            std::abort();
    if (parser.framing() != BodyFraming::Chunked)
        return 0;
    // What follows the head, as a chunked body.
    ChunkedBody chunked(512);
    pending.append(input.substr(std::min(at, input.size())));
    size_t body = 0;
    size_t used = 0;
    auto status = chunked.feed(pending, &used, [&](std::string_view d) { body += d.size(); });
    if (used > pending.size() || body > used || (status == ChunkedBody::Status::Done && used == 0))
        std::abort();
    return 0;
}
