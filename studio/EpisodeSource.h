// What a publish starts from, checked before anything is written: the command's id and texts by
// the app's rules, the film (a video stream, a readable duration) and any pictures given (within
// the app's bounds).
//
//   Source source;
//   if (auto problem = checkRequest(command)) refuse(*problem);
//   if (auto problem = probeSource(command, source)) refuse(*problem);
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MediaProbe.h"
#include "PublishStep.h"
#include "StudioCommandLine.h"

namespace lumetta::studio {

struct GivenPicture {
    std::filesystem::path file;
    PixelSize size;
};

struct Source {
    MediaInfo film;
    double at = 0;
    std::optional<GivenPicture> thumbnail;
    std::optional<GivenPicture> screenshot;
};


std::optional<Problem> checkRequest(const Command& command);
std::optional<Problem> probeSource(const Command& command, Source& source);

} // namespace lumetta::studio
