#include "shell/FileStem.h"

#include "platform/PercentEncode.h"

namespace lumetta {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string fileStem(std::string_view id) {
    // "." and ".." are the only stems made of kept bytes alone that name a directory.
    if (id == ".") return "%2E";
    if (id == "..") return "%2E%2E";
    return platform::percentEncode(id, "_.-");
}

std::optional<std::string> idOfStem(std::string_view stem) {
    std::string id;
    id.reserve(stem.size());
    for (std::size_t i = 0; i < stem.size(); ++i) {
        if (stem[i] != '%') {
            id += stem[i];
            continue;
        }
        if (i + 2 >= stem.size()) return std::nullopt;
        const int high = hexValue(stem[i + 1]), low = hexValue(stem[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        id += static_cast<char>(high * 16 + low);
        i += 2;
    }
    // One spelling per id: "%41" for "A", lower-case hex or a raw "/" are no stems of ours.
    if (fileStem(id) != stem) return std::nullopt;
    return id;
}

} // namespace lumetta
