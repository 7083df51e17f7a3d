// The small pieces of HTTP's grammar that its parsers share (RFC 9110 section 5.6).
//
//   if (!isToken(method)) refuse(400);
//   std::string_view value = trimBlanks(" 5 ");   // "5"
#pragma once

#include <string_view>

namespace lumetta::server::http {

// A token, as methods, field names and codings must be.
bool isToken(std::string_view text);

// Without the blanks (space and tab) at either end.
std::string_view trimBlanks(std::string_view text);

// 0 to 15 for a hex digit in either case, -1 for anything else.
int hexDigit(char c);

} // namespace lumetta::server::http
