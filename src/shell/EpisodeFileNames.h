// The names of an episode's files in the documents directory, all derived from its id:
// "{stem}.{language}.thumbnail.png", "{stem}.{language}.screenshot.png" and "{stem}.{language}.mp4",
// the stem written as shell/FileStem.h says. A stored record whose names are not these is not
// used, so no name from outside ever becomes a path.
//
//   const auto names = episodeFileNames(record.id, "ru");
//   if (isEpisodeFileName(record.thumbnail, "ru")) show(record.thumbnail);
#pragma once

#include <string>
#include <string_view>

namespace lumetta {

struct EpisodeFileNames {
    std::string thumbnail;
    std::string screenshot;
    std::string video;
};

EpisodeFileNames episodeFileNames(std::string_view id, std::string_view language);

// Whether the name is one of the three names of an episode whose id is kept (shell/EpisodeId.h).
bool isEpisodeFileName(std::string_view name, std::string_view language);

} // namespace lumetta
