/*
 * Parses status lines, Content-Length and Content-Range by strict rules, without throwing on bad
 * text. The numbers go through parseCount(), which takes plain digits only, and each public parser
 * then checks how its numbers fit together. Blanks around a length or a range part are trimmed
 * first, so they do no harm, while a sign or a stray letter makes the value invalid.
 */
#include "platform/net/HeaderValues.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace platform::net {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many characters from b as a has.
    // The casts keep bytes above 127 from reaching tolower as negative values, which is undefined.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Digits only (no sign, no blanks inside), within int64; none otherwise.
std::optional<std::int64_t> parseCount(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The digits are already checked, so what fails here is a number too large:
    // 9223372036854775808 is one past the limit.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

int parseStatusLine(std::string_view line) {
    if (line.substr(0, 5) != "HTTP/") return 0;
    const auto space = line.find(' ');
    // Room for the blank and three digits. In "HTTP/1.1 404 Not Found" the blank is at 8, the code
    // at 9 to 11, and the character at 12 must end it.
    if (space == std::string_view::npos || line.size() < space + 4) return 0;
    const std::string_view code = line.substr(space + 1, 3);
    if (line.size() > space + 4 && line[space + 4] != ' ' && line[space + 4] != '\r' && line[space + 4] != '\n')
        return 0;
    const auto value = parseCount(code);
    // Three digits below 100, such as "099", are no status either.
    return value && *value >= 100 ? static_cast<int>(*value) : 0;
}

std::vector<std::string> findHeaders(const HttpHeaders& headers, std::string_view name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : headers)
        if (equalsIgnoringCase(key, name)) values.push_back(value);
    return values;
}

ContentLength parseContentLength(const std::vector<std::string>& values) {
    ContentLength result;
    for (const auto& raw : values) {
        // One header may carry a list ("12, 12"), which means the same as repeated headers.
        std::string_view rest = raw;
        for (;;) {
            const auto comma = rest.find(',');
            const auto value = parseCount(trim(rest.substr(0, comma)));
            // Equal repeats agree, so "12, 12" gives 12, while "12, 13" is malformed. So is "12,",
            // whose last piece is empty.
            if (!value || (result.value >= 0 && *value != result.value)) return {.value = -1, .malformed = true};
            result.value = *value;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return result;
}

std::optional<ContentRange> parseContentRange(std::string_view value) {
    value = trim(value);
    constexpr std::string_view unit = "bytes ";
    if (value.size() < unit.size() || !equalsIgnoringCase(value.substr(0, unit.size()), unit)) return std::nullopt;
    value.remove_prefix(unit.size());
    const auto dash = value.find('-');
    const auto slash = value.find('/');
    if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;
    const auto first = parseCount(trim(value.substr(0, dash)));
    const auto last = parseCount(trim(value.substr(dash + 1, slash - dash - 1)));
    if (!first || !last || *last < *first) return std::nullopt;
    ContentRange range{.first = *first, .last = *last};
    const std::string_view total = trim(value.substr(slash + 1));
    if (total != "*") {
        const auto t = parseCount(total);
        // LAST counts from 0, so "bytes 0-99/100" is the smallest total that fits; 0-99/99 is
        // refused.
        if (!t || *t <= *last) return std::nullopt;
        range.total = *t;
    }
    return range;
}

} // namespace platform::net
