// Whether a finished download is the episode's whole video, judged before its ".part" takes
// the video's name: bytes in the file, the length the answer announced, whether the answer
// marked its own end, and, where the catalogue gave them, the video's size and SHA-256.
//
//   const auto problem = videoProblem({.announced = r.bytesExpected, .fileBytes = r.fileBytes,
//                                      .endKnown = r.endKnown, .sha256 = r.sha256}, id, expected);
//   if (problem) { log(*problem); removePartial(); fail(); }
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/EpisodeRecord.h"

namespace lumetta {

struct VideoArrival {
    std::int64_t announced = -1; // the whole file's length as the answer gave it; -1: none
    std::int64_t fileBytes = 0;
    bool endKnown = false;       // the answer marked where its body ends
    std::string sha256;          // of the file; empty when it was not computed
};

// What the catalogue says the video is, where it said anything.
struct VideoExpected {
    std::optional<std::int64_t> size_bytes;
    std::optional<std::string> sha256;
};

// None when the file is the video `id` names; otherwise the console line that says why it is not.
std::optional<std::string> videoProblem(const VideoArrival& arrival, const std::string& id, const VideoExpected& expected);

// Whether the download must compute the file's hash, and may go on from a partial file
// whose version the server never named (the hash then checks the whole of it).
inline bool checksWholeVideo(const VideoExpected& expected) { return expected.sha256.has_value(); }

} // namespace lumetta
