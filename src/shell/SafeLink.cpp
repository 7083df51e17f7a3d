/*
 * Vets a link before it is opened and makes a harmless copy of it for the console. The two
 * functions are independent: isOpenableLink judges the raw link, printableLink rewrites it
 * whatever that verdict was.
 */
#include "shell/SafeLink.h"

#include <array>

namespace lumetta {

namespace {

// Only s is folded to lower case, so prefix must already be lower case, as the entries of kSchemes
// are.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

} // namespace

bool isOpenableLink(std::string_view link) {
    // Read as unsigned, because bytes from 0x80 up would be negative in a signed char and fail the
    // first test; as it is, they pass.
    for (unsigned char c : link)
        if (c <= 0x20 || c == 0x7f) return false;
    constexpr std::array<std::string_view, 3> kSchemes{"http://", "https://", "market://"};
    for (std::string_view scheme : kSchemes)
        if (startsWithNoCase(link, scheme) && link.size() > scheme.size()) return true;
    return false;
}

std::string printableLink(std::string_view link) {
    constexpr std::size_t kMax = 200;
    std::string out;
    for (std::size_t i = 0; i < link.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(link[i]);
        out.push_back(c >= 0x20 && c < 0x7f ? static_cast<char>(c) : '?');
    }
    if (link.size() > kMax) out += "...";
    return out;
}

} // namespace lumetta
