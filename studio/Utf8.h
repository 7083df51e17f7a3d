// Reading UTF-8 strictly: what the app's id rule and the catalogue's texts are judged by.
//
//   if (auto points = codePoints(title)) ...   // none for overlong forms, surrogates, stray bytes
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumetta::studio {

// The code points of well-formed UTF-8; none for anything else.
std::optional<std::vector<char32_t>> codePoints(const std::string& text);

// U+0000-U+001F, U+007F and U+0080-U+009F.
bool isControl(char32_t point);

// The text with each control character and each byte that is not UTF-8 shown as "?", so a text
// from a file cannot move a terminal's cursor or forge a line.
std::string printable(const std::string& text);

} // namespace lumetta::studio
