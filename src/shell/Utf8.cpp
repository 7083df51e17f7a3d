/*
 * Decodes one sequence from its lead byte, checking continuation bytes and the final value; on 0,
 * `*code` is left untouched.
 */
#include "shell/Utf8.h"

namespace lumetta {

std::size_t utf8Sequence(std::string_view s, char32_t* code) {
    if (s.empty()) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c < 0x80) {
        if (code) *code = c;
        return 1;
    }
    std::size_t n = 0;
    char32_t min = 0;
    if ((c & 0xE0) == 0xC0) n = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0) n = 3, min = 0x800;
    else if ((c & 0xF8) == 0xF0) n = 4, min = 0x10000;
    else return 0;
    if (s.size() < n) return 0;
    // The shift keeps the lead byte's payload bits: 0x1F for n = 2, 0x07 for n = 4.
    char32_t value = c & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        value = (value << 6) | (b(i) & 0x3F);
    }
    // C0 80 decodes to 0, below 0x80, so it is refused.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    if (code) *code = value;
    return n;
}

} // namespace lumetta
