/*
 * Turns a Range header and a file size into the first byte and the length to send. Text that
 * cannot be read as one byte range falls back to the whole file; a well-formed range with no byte
 * inside the file is unsatisfiable. contentRangeField() then writes the matching header value from
 * that answer and the same size.
 */
#include "ByteRange.h"

#include <charconv>
#include <optional>

#include "HttpText.h"

namespace lumetta::server::http {

namespace {

std::optional<uint64_t> parseNumber(std::string_view s)
{
    if (s.empty())
        return std::nullopt;
    for (char c : s)
        if (c < '0' || c > '9')
            return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // A number past 64 bits has digits alone but fails here, and the header is then ignored.
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

} // namespace

RangeAnswer resolveRange(std::string_view header, uint64_t size)
{
    RangeAnswer whole{RangeKind::Whole, 0, size};
    header = trimBlanks(header);
    constexpr std::string_view unit = "bytes=";
    // substr stops at the end of a short header, so an empty one simply fails to match and gives
    // the whole file.
    if (header.substr(0, unit.size()) != unit)
        return whole;
    std::string_view rangeText = trimBlanks(header.substr(unit.size()));
    if (rangeText.find(',') != std::string_view::npos)
        return whole;
    auto dash = rangeText.find('-');
    if (dash == std::string_view::npos)
        return whole;
    std::string_view firstText = trimBlanks(rangeText.substr(0, dash));
    std::string_view lastText = trimBlanks(rangeText.substr(dash + 1));

    RangeAnswer unsatisfiable{RangeKind::Unsatisfiable, 0, 0};
    if (firstText.empty()) {
        // A suffix: the last N bytes.
        auto suffix = parseNumber(lastText);
        if (!suffix)
            return whole;
        // "bytes=-0" asks for no bytes, and an empty file has none to give.
        if (*suffix == 0 || size == 0)
            return unsatisfiable;
        // With size 1000, "bytes=-200" gives first 800 and length 200; "bytes=-5000" is cut to the
        // whole 1000 bytes, still as a partial answer.
        uint64_t length = *suffix < size ? *suffix : size;
        return {RangeKind::Partial, size - length, length};
    }
    auto first = parseNumber(firstText);
    if (!first)
        return whole;
    std::optional<uint64_t> last;
    if (!lastText.empty()) {
        last = parseNumber(lastText);
        // A backward range such as "500-100" is bad syntax, not an unsatisfiable range.
        if (!last || *last < *first)
            return whole;
    }
    // This also catches size 0, for which `size - 1` below would wrap around.
    if (*first >= size)
        return unsatisfiable;
    // With size 1000, "bytes=900-2000" and "bytes=900-" both end at 999: length 100.
    uint64_t end = (last && *last < size) ? *last : size - 1;
    return {RangeKind::Partial, *first, end - *first + 1};
}

std::string contentRangeField(const RangeAnswer& answer, uint64_t size)
{
    if (answer.kind == RangeKind::Unsatisfiable)
        return "bytes */" + std::to_string(size);
    // Needs a length of at least 1, which the partial answers of resolveRange() have.
    return "bytes " + std::to_string(answer.first) + "-" + std::to_string(answer.first + answer.length - 1) + "/"
        + std::to_string(size);
}

} // namespace lumetta::server::http
