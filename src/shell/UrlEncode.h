// Percent-encoding of a value that goes into an address as exactly one path segment: every
// byte outside the unreserved set (letters, digits, "-", ".", "_", "~") becomes "%XX", so a
// server's `pk` such as "a/../b" or "x?y" cannot change which path is asked for.
//
//   url = base + percentEncodeSegment(record.pkText()) + "/video/";
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

std::string percentEncodeSegment(std::string_view value);

} // namespace lumetta
