// Percent-encoding with the set of bytes a caller keeps: ASCII letters and digits always stay,
// `keep` names the other characters that do, and every other byte becomes "%XX" (upper-case hex).
// Each peer wants its own set (a path segment, a form value, VK's parameters, a mail link).
//
//   percentEncode("a b/c", "-._~");   // "a%20b%2Fc"
#pragma once

#include <string>
#include <string_view>

namespace platform {

inline std::string percentEncode(std::string_view text, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        // ASCII by hand: the locale must not widen what passes.
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alnum || (c != 0 && keep.find(static_cast<char>(c)) != std::string_view::npos)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

} // namespace platform
