// What ffprobe says of a film or a picture, held to what the studio uses.
//
//   std::string why;
//   auto film = probeFilm(settings, "/films/ep7.mov", &why);
//   if (!film || !film->video) refuse(why);
//
// Films are opened through the file protocol only and by the common film containers only, so a
// file disguised as a film (a playlist naming other files or addresses, say) cannot make ffmpeg
// read anything but itself. Pictures go to ffprobe and ffmpeg on their standard input, so no name
// is taken for a pattern or an address.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "StudioSettings.h"

namespace lumetta::studio {

struct VideoStream {
    int index = 0;
    std::string codec;
    std::string profile;
    std::string pixelFormat;
    int width = 0;
    int height = 0;
    int64_t sarNum = 1;         // sample (pixel) aspect ratio
    int64_t sarDen = 1;
    int rotation = 0;           // degrees the player turns it
    bool interlaced = false;
};

struct AudioStream {
    int index = 0;
    std::string codec;
    int channels = 0;
};

struct MediaInfo {
    std::string format;         // ffprobe's format name, e.g. "mov,mp4,m4a,3gp,3g2,mj2"
    double duration = 0;        // seconds; 0 when it could not be read
    std::optional<VideoStream> video;   // the first that is not a cover picture
    std::optional<AudioStream> audio;   // the first
};

// ffmpeg's arguments that open `film` as an input, safely (see above).
std::vector<std::string> filmInput(const std::filesystem::path& film);

std::optional<MediaInfo> probeFilm(const StudioSettings& settings, const std::filesystem::path& film, std::string* why);
std::optional<MediaInfo> probePicture(const StudioSettings& settings, const std::filesystem::path& picture, std::string* why);

// Decoding understood from ffprobe's JSON answer; none when it is not one.
std::optional<MediaInfo> mediaInfoFrom(const std::string& answer);

} // namespace lumetta::studio
