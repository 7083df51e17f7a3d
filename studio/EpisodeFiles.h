// The files of an episode, made in a run's folder: one rendition per device class and the
// pictures, side by side, each checked as it comes out (its whole length, its index first) and
// given its size and SHA-256.
//
//   std::vector<Staged> staged = ...;   // one per device class, its folder under the run
//   if (auto problem = makeFiles(command, source, staged, output)) fail(*problem);
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "EpisodeSource.h"

namespace lumetta::studio {

struct Staged {
    const DeviceClass* device;
    PixelSize size;
    std::filesystem::path folder;   // in the run, until it is placed
    uint64_t bytes = 0;
    std::string sha256;
    std::string pk;   // once allocated
};

std::optional<Problem> makeFiles(const Command& command, const Source& source, std::vector<Staged>& staged, StudioOutput& output);

} // namespace lumetta::studio
