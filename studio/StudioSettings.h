// What lumetta-studio takes from its command line besides the command's own flags: the app's
// bounds (the studio refuses what the app would refuse), the bounds on what the studio itself
// reads, and the ffmpeg programs it runs.
#pragma once

#include <cstdint>
#include <string>

namespace lumetta::studio {

struct StudioSettings {
    // The app's own bounds, at the app's defaults: a catalogue item's texts, a picture, the items
    // one update takes.
    uint64_t maxTextBytes = 1024;
    uint64_t maxPictureSide = 4096;
    uint64_t maxPictureBytes = 16 * 1024 * 1024;
    uint64_t maxItems = 1000;

    // What the studio reads: catalogue.json, and an answer of ffprobe.
    uint64_t maxCatalogueBytes = 64 * 1024 * 1024;
    uint64_t maxToolAnswerBytes = 16 * 1024 * 1024;
    // A probe of a file that takes longer than this is given up (a file built to make it hang).
    uint64_t probeSeconds = 60;

    // x264's speed against size: slower presets make smaller files of the same quality.
    std::string x264Preset = "medium";

    std::string ffmpeg = "ffmpeg";
    std::string ffprobe = "ffprobe";
};

} // namespace lumetta::studio
