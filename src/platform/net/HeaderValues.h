// Reading the few header values the client acts on, from whatever a server sends. Each parser
// takes the raw text and tells a missing value from a malformed one, because a malformed length
// must end the transfer rather than be taken as "no length".
//
//   auto length = parseContentLength(findHeaders(headers, "Content-Length"));
//   if (length.malformed) fail("malformed Content-Length");
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Http.h"

namespace platform::net {

// "HTTP/1.1 404 Not Found" -> 404; 0 when the line is no status line or the code is not three
// digits.
int parseStatusLine(std::string_view line);

// Every value of the header of that name (names compare without regard to case).
std::vector<std::string> findHeaders(const HttpHeaders& headers, std::string_view name);

struct ContentLength {
    std::int64_t value = -1; // -1: none given
    bool malformed = false;  // not digits, too large, or several values that differ
};
ContentLength parseContentLength(const std::vector<std::string>& values);

// "bytes FIRST-LAST/TOTAL" of a 206, TOTAL possibly "*" (-1 here). None when malformed or
// inconsistent (LAST before FIRST, TOTAL not past LAST).
struct ContentRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    std::int64_t total = -1;
};
std::optional<ContentRange> parseContentRange(std::string_view value);

} // namespace platform::net
