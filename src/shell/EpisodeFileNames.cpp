#include "shell/EpisodeFileNames.h"

#include "shell/EpisodeId.h"
#include "shell/FileStem.h"

namespace lumetta {

namespace {

const char* const kSuffixes[] = {".thumbnail.png", ".screenshot.png", ".mp4"};

} // namespace

EpisodeFileNames episodeFileNames(std::string_view id, std::string_view language) {
    const std::string base = fileStem(id) + "." + std::string(language);
    return {.thumbnail = base + kSuffixes[0], .screenshot = base + kSuffixes[1], .video = base + kSuffixes[2]};
}

bool isEpisodeFileName(std::string_view name, std::string_view language) {
    for (const char* suffix : kSuffixes) {
        const std::string tail = "." + std::string(language) + suffix;
        if (name.size() <= tail.size() || !name.ends_with(tail)) continue;
        const auto id = idOfStem(name.substr(0, name.size() - tail.size()));
        return id && isKeptEpisodeId(*id);
    }
    return false;
}

} // namespace lumetta
