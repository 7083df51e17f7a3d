// The one reading of UTF-8 the app's own checks share: the length of the well-formed sequence
// at the start of a text, and the code point it holds. Overlong forms, surrogates and values
// beyond U+10FFFF are not well-formed.
//
//   char32_t code = 0;
//   for (std::size_t i = 0, n; i < s.size(); i += n)
//       if (!(n = utf8Sequence(s.substr(i), &code))) return false;   // not UTF-8
#pragma once

#include <cstddef>
#include <string_view>

namespace lumetta {

// 1 to 4, or 0 when `s` is empty or does not start with a well-formed sequence.
std::size_t utf8Sequence(std::string_view s, char32_t* code = nullptr);

} // namespace lumetta
