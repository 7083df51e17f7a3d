/*
 * Decodes a chunked HTTP body piece by piece as the bytes arrive. feed() moves through the stages
 * size line, data, line end after the data, and back to a size line, until a chunk of size 0 leads
 * to the trailers and an empty line ends the body. For "5\\r\\nhello\\r\\n0\\r\\n\\r\\n" it hands
 * on "hello" and consumes 15 bytes. The stage and counters persist between calls, so reset() must
 * come before another body.
 */
#include "ChunkedBody.h"

#include <algorithm>
#include <cstring>

#include "HttpText.h"

namespace lumetta::server::http {

namespace {

// A size line holds 15 hex digits at most and an extension that is dropped; real ones are short.
constexpr size_t kMaxSizeLine = 1024;
// 15 digits are 60 bits, so the value cannot overflow. Leading zeros count as digits.
constexpr size_t kMaxSizeDigits = 15;

// chunk-size [ chunk-ext ]; the extension is checked only for the characters a line may hold.
bool parseSizeLine(std::string_view line, uint64_t* size)
{
    size_t digits = 0;
    uint64_t value = 0;
    while (digits < line.size() && hexDigit(line[digits]) >= 0) {
        if (digits == kMaxSizeDigits)
            return false;
        value = value * 16 + static_cast<uint64_t>(hexDigit(line[digits]));
        ++digits;
    }
    if (digits == 0)
        return false;
    std::string_view rest = line.substr(digits);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    // After the digits and blanks, just an extension may follow: "1a;x=1" is 26, while "1a x" is
    // refused.
    if (!rest.empty() && rest.front() != ';')
        return false;
    // This also refuses a lone '\\r' inside the line. As unsigned, bytes from 0x80 up are not
    // taken for control characters.
    for (unsigned char c : rest)
        if (c < 0x20 && c != '\t')
            return false;
    *size = value;
    return true;
}

} // namespace

void ChunkedBody::reset()
{
    m_stage = Stage::Size;
    m_remaining = 0;
    m_scanned = 0;
    m_trailerBytes = 0;
}

ChunkedBody::Status ChunkedBody::feed(std::string_view input, size_t* consumed,
                                      const std::function<void(std::string_view)>& onData)
{
    // Counts what is finished with. The next call's input must begin at the first byte not
    // consumed, so an incomplete line has to be passed again with more after it.
    size_t at = 0;
    auto result = [&](Status status) {
        *consumed = at;
        return status;
    };
    while (m_stage != Stage::Done) {
        std::string_view rest = input.substr(at);
        if (m_stage == Stage::Data) {
            if (rest.empty())
                return result(Status::NeedMore);
            // The minimum is taken in 64 bits before the cast, so a huge chunk size is not cut
            // short where size_t is smaller.
            size_t take = static_cast<size_t>(std::min<uint64_t>(m_remaining, rest.size()));
            // A chunk may reach onData in several pieces, each a view into the input and not a
            // copy.
            onData(rest.substr(0, take));
            at += take;
            m_remaining -= take;
            if (m_remaining == 0)
                m_stage = Stage::DataEnd;
            continue;
        }
        if (m_stage == Stage::DataEnd) {
            // A lone '\\r' may still become a line end; another byte is already wrong.
            if (rest.size() < 2)
                return result(rest.empty() || rest[0] == '\r' ? Status::NeedMore : Status::Bad);
            if (rest[0] != '\r' || rest[1] != '\n')
                return result(Status::Bad);
            at += 2;
            m_stage = Stage::Size;
            continue;
        }
        // A line: a chunk size, or a trailer field, or the empty line that ends the trailers.
        const void* found = m_scanned < rest.size() ? std::memchr(rest.data() + m_scanned, '\n', rest.size() - m_scanned)
                                                    : nullptr;
        // The trailers share one allowance: with a maximum of 8192 and 8000 counted, 192 are left.
        // The min keeps the subtraction from wrapping when the count has passed the maximum.
        const size_t bound = m_stage == Stage::Size ? kMaxSizeLine : m_maxTrailerBytes - std::min(m_trailerBytes, m_maxTrailerBytes);
        if (!found) {
            // The next call searches just the new bytes, so a line arriving byte by byte is not
            // scanned from its start again.
            m_scanned = rest.size();
            // An unfinished line over the bound is refused now, or the caller would have to keep
            // buffering it.
            return result(rest.size() > bound ? Status::Bad : Status::NeedMore);
        }
        size_t end = static_cast<size_t>(static_cast<const char*>(found) - rest.data());
        m_scanned = 0;
        // The line must end in "\\r\\n"; a bare '\\n' is refused.
        if (end == 0 || rest[end - 1] != '\r' || end > bound)
            return result(Status::Bad);
        std::string_view line = rest.substr(0, end - 1);
        at += end + 1;
        if (m_stage == Stage::Size) {
            uint64_t size = 0;
            if (!parseSizeLine(line, &size))
                return result(Status::Bad);
            m_remaining = size;
            // Size 0 marks the last chunk, which has no data and no line end of its own.
            m_stage = size ? Stage::Data : Stage::Trailers;
            continue;
        }
        if (line.empty()) {
            m_stage = Stage::Done;
            break;
        }
        // `end` leaves out the '\\n', hence the 1.
        m_trailerBytes += end + 1;
        size_t colon = line.find(':');
        // Trailer fields are checked for a valid name and then dropped; onData does not see them.
        if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
            return result(Status::Bad);
    }
    // Bytes after the body stay unconsumed for the caller. Calling again without reset() gives
    // Done with 0 consumed.
    return result(Status::Done);
}

} // namespace lumetta::server::http
