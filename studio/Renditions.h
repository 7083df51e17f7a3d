// The ffmpeg commands that make an episode's files from its film: one rendition per device class
// and the pictures, each at the size its class needs.
//
//   PixelSize size = renditionSize(film.video, device.video.box);     // e.g. 1920x1080 -> 1280x720
//   runProgram(renditionCommand(settings, source, film, device, size, "stage/iPad/video.mp4"));
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "DeviceClasses.h"
#include "MediaProbe.h"
#include "StudioSettings.h"

namespace lumetta::studio {

// The frame as a viewer sees it: square pixels, turned as the player turns it.
PixelSize displaySize(const VideoStream& video);

// The display size fitted inside the box, keeping its shape, never enlarged, even on both sides
// (H.264 in 4:2:0 needs it).
PixelSize renditionSize(const VideoStream& video, PixelSize box);

// H.264 and AAC in MP4 with the index first; progress as ffmpeg's key=value lines on stdout.
std::vector<std::string> renditionCommand(const StudioSettings& settings, const std::filesystem::path& source,
                                          const MediaInfo& film, const DeviceClass& device, PixelSize size,
                                          const std::filesystem::path& output);

struct PictureOutput {
    PixelSize size;
    std::filesystem::path file;   // PNG
};

// The pictures made from the film's frame at `at` seconds: each covers its size and is cut to it
// about the centre.
std::vector<std::string> framePicturesCommand(const StudioSettings& settings, const std::filesystem::path& source,
                                              const MediaInfo& film, double at, const std::vector<PictureOutput>& outputs);

// The same from a picture given on standard input.
std::vector<std::string> givenPicturesCommand(const StudioSettings& settings, const std::vector<PictureOutput>& outputs);

} // namespace lumetta::studio
