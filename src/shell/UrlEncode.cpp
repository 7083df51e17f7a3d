#include "shell/UrlEncode.h"

namespace lumetta {

std::string percentEncodeSegment(std::string_view value) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    // "." and ".." are unreserved but would still be read as path steps.
    if (out == ".") return "%2E";
    if (out == "..") return "%2E%2E";
    return out;
}

} // namespace lumetta
