/*
 * Copies a URL up to its first ? or # unchanged, then walks the parameters after it, swapping the
 * values of secret-looking names for a short prefix and a length.
 */
#include "platform/sdl/SecretMask.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

namespace platform::sdl {

namespace {

// Takes a copy to lowercase in place; a mark counts anywhere in the name, so Access_Token matches
// "token".
bool looksSecret(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    static constexpr std::array<std::string_view, 6> kMarks = {"token", "key", "secret", "password", "sig", "code"};
    return std::any_of(kMarks.begin(), kMarks.end(), [&](std::string_view mark) { return name.find(mark) != std::string::npos; });
}

} // namespace

std::string maskSecret(const std::string& secret) {
    if (secret.empty()) return "";
    const std::size_t shown = secret.size() > 8 ? 2 : 1;
    return secret.substr(0, shown) + "…(" + std::to_string(secret.size()) + ")";
}

std::string maskSecretsInUrl(const std::string& url) {
    const std::size_t start = url.find_first_of("?#");
    if (start == std::string::npos) return url;
    std::string out = url.substr(0, start);
    std::size_t i = start;
    // Here i sits on a separator, and a missing next one is clamped to the size, which ends the
    // loop. For "?a=1&key=abc" i goes 0, 4, 12 and the second part becomes key=a…(3).
    while (i < url.size()) {
        out.push_back(url[i]); // the separator: ? # or &
        const std::size_t end = std::min(url.find_first_of("&#", i + 1), url.size());
        const std::string_view part(url.data() + i + 1, end - i - 1);
        const std::size_t eq = part.find('=');
        if (eq != std::string_view::npos && looksSecret(std::string(part.substr(0, eq))))
            out += std::string(part.substr(0, eq + 1)) + maskSecret(std::string(part.substr(eq + 1)));
        else
            out += part;
        i = end;
    }
    return out;
}

} // namespace platform::sdl
