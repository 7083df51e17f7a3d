/*
 * Builds ffmpeg argument lists and runs nothing itself. displaySize turns the coded frame into
 * what a viewer sees; renditionSize fits that into a device's box, and the caller hands the result
 * to renditionCommand. The two picture commands differ in their input and share pictureMaps, which
 * makes every picture in one ffmpeg run from one decoded frame. Arguments stay separate strings,
 * so paths need no shell quoting. film.video must be set wherever a film is passed.
 */
#include "Renditions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumetta::studio {

namespace fs = std::filesystem;

namespace {

// Halving, rounding and doubling gives the nearest even number: 853.3 becomes 427 pairs, so 854.
// Very thin frames still get 2 rather than 0.
int evenAtLeastTwo(double value) { return std::max(2, 2 * static_cast<int>(std::lround(value / 2))); }

std::string number(double value)
{
    // Milliseconds are kept, so 12.3456 becomes "12.346".
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

std::string dims(PixelSize size) { return std::to_string(size.width) + ":" + std::to_string(size.height); }

// Interlaced sources are woven into whole frames first; every source becomes square pixels.
std::string squarePixels(const VideoStream& video)
{
    return std::string(video.interlaced ? "yadif," : "") + "scale=" + dims(displaySize(video)) + ",setsar=1";
}

// Appends one filter graph and its outputs to argv. For two pictures the graph reads
// "[in]prepare,split=2[s0][s1];[s0]...[p0];[s1]...[p1]", and each [pN] is then mapped to its own
// file. An empty prepare also drops its comma. outputs needs at least one entry.
std::vector<std::string> pictureMaps(const std::string& input, const std::string& prepare,
                                     const std::vector<PictureOutput>& outputs, std::vector<std::string> argv)
{
    std::string graph = input + prepare + (prepare.empty() ? "" : ",") + "split=" + std::to_string(outputs.size());
    for (size_t i = 0; i < outputs.size(); ++i)
        graph += "[s" + std::to_string(i) + "]";
    for (size_t i = 0; i < outputs.size(); ++i) {
        const std::string wh = dims(outputs[i].size);
        // The picture is scaled until it covers the whole size, then the overhang is cropped
        // equally from both sides: a 1920x1080 frame for 400x400 becomes 711x400 and loses 311
        // columns.
        graph += ";[s" + std::to_string(i) + "]scale=" + wh + ":force_original_aspect_ratio=increase:flags=lanczos,crop="
            + wh + ",setsar=1[p" + std::to_string(i) + "]";
    }
    argv.insert(argv.end(), {"-filter_complex", graph});
    // The options before each file belong to that output alone, so they are repeated. The "file:"
    // prefix keeps a colon in a path from being read as a protocol.
    for (size_t i = 0; i < outputs.size(); ++i)
        argv.insert(argv.end(), {"-map", "[p" + std::to_string(i) + "]", "-frames:v", "1", "-update", "1", "-f", "image2",
                                 "-c:v", "png", "file:" + fs::absolute(outputs[i].file).string()});
    return argv;
}

} // namespace

PixelSize displaySize(const VideoStream& video)
{
    // The sample aspect stretches the coded width, so it goes in before any turn swaps the sides:
    // 720x576 at 16:15 shows as 768x576. sarDen must not be zero.
    double width = static_cast<double>(video.width) * static_cast<double>(video.sarNum) / static_cast<double>(video.sarDen);
    double height = video.height;
    if (video.rotation == 90 || video.rotation == 270)
        std::swap(width, height);
    return {evenAtLeastTwo(width), evenAtLeastTwo(height)};
}

PixelSize renditionSize(const VideoStream& video, PixelSize box)
{
    const PixelSize shown = displaySize(video);
    // The tighter side decides, and 1.0 stops enlargement: 1440x1080 in a 1280x720 box scales by
    // 0.667 to 960x720.
    const double scale = std::min({1.0, static_cast<double>(box.width) / shown.width, static_cast<double>(box.height) / shown.height});
    return {std::min(box.width, evenAtLeastTwo(shown.width * scale)), std::min(box.height, evenAtLeastTwo(shown.height * scale))};
}

std::vector<std::string> renditionCommand(const StudioSettings& settings, const fs::path& source, const MediaInfo& film,
                                          const DeviceClass& device, PixelSize size, const fs::path& output)
{
    const RenditionSettings& r = device.video;
    std::vector<std::string> argv = {settings.ffmpeg, "-hide_banner", "-nostdin", "-nostats", "-v", "error", "-progress", "pipe:1", "-y"};
    for (const auto& arg : filmInput(source))
        argv.push_back(arg);
    argv.insert(argv.end(), {"-map", "0:" + std::to_string(film.video->index)});
    // Scaled straight to the rendition's size: the sample aspect is already in it.
    const std::string weave = film.video->interlaced ? "yadif," : "";
    // The buffer holds two seconds at the peak rate: maxKbps 2500 gives 2500k and 5000k.
    argv.insert(argv.end(), {"-vf", weave + "scale=" + dims(size) + ":flags=lanczos,setsar=1,format=yuv420p",
                             "-fpsmax", "30", "-c:v", "libx264", "-preset", settings.x264Preset, "-tune", "animation", "-crf", "23",
                             "-maxrate", std::to_string(r.maxKbps) + "k", "-bufsize", std::to_string(2 * r.maxKbps) + "k",
                             "-profile:v", r.h264Profile, "-level:v", r.h264Level});
    if (film.audio) {
        // With explicit maps ffmpeg picks no streams itself, so a film without audio gives a
        // silent file. Mono and stereo keep their channels; other counts are mixed to stereo.
        argv.insert(argv.end(), {"-map", "0:" + std::to_string(film.audio->index), "-c:a", "aac", "-b:a",
                                 std::to_string(r.audioKbps) + "k"});
        if (film.audio->channels != 1 && film.audio->channels != 2)
            argv.insert(argv.end(), {"-ac", "2"});
    }
    // The source's own tags (where and on what it was filmed) do not go out to every device.
    argv.insert(argv.end(), {"-map_metadata", "-1", "-map_chapters", "-1", "-movflags", "+faststart", "-f", "mp4",
                             "file:" + fs::absolute(output).string()});
    return argv;
}

std::vector<std::string> framePicturesCommand(const StudioSettings& settings, const fs::path& source, const MediaInfo& film,
                                              double at, const std::vector<PictureOutput>& outputs)
{
    // -ss stands before the film's input arguments so that ffmpeg seeks in the input instead of
    // decoding and dropping everything up to that time.
    std::vector<std::string> argv = {settings.ffmpeg, "-hide_banner", "-nostdin", "-nostats", "-v", "error", "-y", "-ss", number(at)};
    for (const auto& arg : filmInput(source))
        argv.push_back(arg);
    return pictureMaps("[0:" + std::to_string(film.video->index) + "]", squarePixels(*film.video), outputs, argv);
}

std::vector<std::string> givenPicturesCommand(const StudioSettings& settings, const std::vector<PictureOutput>& outputs)
{
    // -nostdin is left out here because the picture itself arrives on standard input.
    std::vector<std::string> argv = {settings.ffmpeg, "-hide_banner", "-nostats", "-v", "error", "-y", "-f", "image2pipe", "-i", "pipe:0"};
    return pictureMaps("[0:v:0]", "", outputs, argv);
}

} // namespace lumetta::studio
