#include "shell/EpisodeId.h"

#include "shell/FileStem.h"
#include "shell/Utf8.h"

namespace lumetta {

namespace {

bool isControl(char32_t code) { return code <= 0x1F || (code >= 0x7F && code <= 0x9F); }

} // namespace

bool isKeptEpisodeId(std::string_view id) {
    // A stem is never shorter than its id, so a longer id is refused before it is walked.
    if (id.empty() || id.size() > kMaxFileStemBytes) return false;
    char32_t code = 0;
    for (std::size_t i = 0, n = 0; i < id.size(); i += n) {
        n = utf8Sequence(id.substr(i), &code);
        if (n == 0 || isControl(code)) return false;
    }
    return fileStem(id).size() <= kMaxFileStemBytes;
}

} // namespace lumetta
