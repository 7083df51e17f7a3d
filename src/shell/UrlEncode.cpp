#include "shell/UrlEncode.h"

#include "platform/PercentEncode.h"

namespace lumetta {

std::string percentEncodeSegment(std::string_view value) {
    std::string out = platform::percentEncode(value, "-._~");
    // "." and ".." are unreserved but would still be read as path steps.
    if (out == ".") return "%2E";
    if (out == "..") return "%2E%2E";
    return out;
}

} // namespace lumetta
