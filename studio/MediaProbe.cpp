/*
 * Builds ffprobe command lines, runs them and turns the JSON answer into MediaInfo. Films and
 * pictures share the requested entries and the run itself, and differ in how the input is opened:
 * a film by name under whitelists, a picture through standard input. Missing or odd fields become
 * empty text, 0 or a default instead of an error, so a caller has to check the values it depends
 * on.
 */
#include "MediaProbe.h"

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "Subprocess.h"

namespace lumetta::studio {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The film containers a studio hands over; playlists and concatenation lists are not among them.
constexpr const char* kFilmFormats = "mov,mp4,matroska,webm,mpeg,mpegts,avi,flv,mxf,asf,ogg,dv,yuv4mpegpipe,mpegvideo,h264,hevc,m4v";

// mediaInfoFrom sees only what is requested here: a field dropped from this list would read as
// missing, without an error.
const std::vector<std::string> kEntries = {
    "-v", "error", "-print_format", "json", "-show_entries",
    "format=format_name,duration:stream=index,codec_type,codec_name,profile,width,height,sample_aspect_ratio,"
    "pix_fmt,field_order,channels,duration:stream_disposition=attached_pic:stream_side_data=rotation",
};

std::string text(const json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// 0 stands for a value that is missing, not an integer, negative, or a million and above; the
// upper bound also keeps the cast to int in range.
int whole(const json& object, const char* key)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return 0;
    const auto value = it->get<int64_t>();
    return value > 0 && value < 1'000'000 ? static_cast<int>(value) : 0;
}

// ffprobe gives durations as JSON strings. The whole string has to parse: "4.000000" gives 4,
// while "N/A" stops strtod at its first letter and gives 0.
double seconds(const json& object, const char* key)
{
    const std::string value = text(object, key);
    if (value.empty())
        return 0;
    char* end = nullptr;
    const double s = std::strtod(value.c_str(), &end);
    return end && *end == '\0' && std::isfinite(s) && s > 0 ? s : 0;
}

// "16:15" as a ratio; 1:1 for what is missing or meaningless ("0:1", "N/A").
void aspect(const std::string& ratio, int64_t& num, int64_t& den)
{
    // Set first, so that a ratio refused further down leaves 1:1.
    num = den = 1;
    const auto colon = ratio.find(':');
    if (colon == std::string::npos)
        return;
    char* end = nullptr;
    const long long n = std::strtoll(ratio.c_str(), &end, 10);
    const long long d = std::strtoll(ratio.c_str() + colon + 1, &end, 10);
    // Both bounds leave int64_t ample room when a ratio is multiplied by a picture's width or
    // height.
    if (n > 0 && d > 0 && n < 100000 && d < 100000) {
        num = n;
        den = d;
    }
}

// `input` is set for pictures only; films are named in argv. Both ways of returning none fill in
// `why`.
std::optional<MediaInfo> probe(const StudioSettings& settings, std::vector<std::string> argv,
                               std::optional<fs::path> input, std::string* why)
{
    RunOptions options{.maxOut = settings.maxToolAnswerBytes, .timeoutSeconds = settings.probeSeconds, .input = input};
    auto run = runProgram(argv, options);
    if (!run.succeeded()) {
        *why = run.failure("ffprobe");
        return std::nullopt;
    }
    auto info = mediaInfoFrom(run.out);
    if (!info)
        *why = "ffprobe gave an answer the studio does not understand";
    return info;
}

} // namespace

std::vector<std::string> filmInput(const fs::path& film)
{
    // ffmpeg applies options to the input that follows them, so the whitelists must precede -i.
    // The "file:" prefix keeps a colon in a film's name from being read as a protocol.
    return {"-protocol_whitelist", "file", "-format_whitelist", kFilmFormats, "-i", "file:" + fs::absolute(film).string()};
}

std::optional<MediaInfo> mediaInfoFrom(const std::string& answer)
{
    // With exceptions turned off, malformed JSON comes back as a discarded value, tested next.
    json doc = json::parse(answer, nullptr, false);
    if (doc.is_discarded() || !doc.is_object())
        return std::nullopt;
    MediaInfo info;
    if (auto format = doc.find("format"); format != doc.end() && format->is_object()) {
        info.format = text(*format, "format_name");
        info.duration = seconds(*format, "duration");
    }
    auto streams = doc.find("streams");
    // An answer without streams still counts as an answer; video and audio stay unset.
    if (streams == doc.end() || !streams->is_array())
        return info;
    double streamDuration = 0;
    for (const auto& stream : *streams) {
        if (!stream.is_object())
            continue;
        const std::string type = text(stream, "codec_type");
        if (type == "video" && !info.video) {
            // Cover art is listed as a video stream too. Skipping it before info.video is set lets
            // a film stream listed after it be found.
            auto disposition = stream.find("disposition");
            if (disposition != stream.end() && disposition->is_object() && whole(*disposition, "attached_pic") == 1)
                continue;
            VideoStream v;
            v.index = whole(stream, "index");
            v.codec = text(stream, "codec_name");
            v.profile = text(stream, "profile");
            v.pixelFormat = text(stream, "pix_fmt");
            v.width = whole(stream, "width");
            v.height = whole(stream, "height");
            aspect(text(stream, "sample_aspect_ratio"), v.sarNum, v.sarDen);
            const std::string order = text(stream, "field_order");
            v.interlaced = order == "tt" || order == "bb" || order == "tb" || order == "bt";
            // C++'s % keeps the sign, hence the added 360: -90 becomes 270, and 450 becomes 90. If
            // several entries carry a rotation, the last one counts.
            if (auto side = stream.find("side_data_list"); side != stream.end() && side->is_array())
                for (const auto& data : *side)
                    if (data.is_object() && data.contains("rotation") && data["rotation"].is_number_integer())
                        v.rotation = static_cast<int>(((data["rotation"].get<int64_t>() % 360) + 360) % 360);
            streamDuration = seconds(stream, "duration");
            info.video = v;
        } else if (type == "audio" && !info.audio) {
            info.audio = AudioStream{whole(stream, "index"), text(stream, "codec_name"), whole(stream, "channels")};
        }
    }
    // The container's duration comes first; the chosen video stream's stands in when that is 0.
    // With neither, the duration stays 0.
    if (info.duration <= 0)
        info.duration = streamDuration;
    return info;
}

std::optional<MediaInfo> probeFilm(const StudioSettings& settings, const fs::path& film, std::string* why)
{
    std::vector<std::string> argv = {settings.ffprobe};
    argv.insert(argv.end(), kEntries.begin(), kEntries.end());
    for (const auto& arg : filmInput(film))
        argv.push_back(arg);
    return probe(settings, argv, std::nullopt, why);
}

std::optional<MediaInfo> probePicture(const StudioSettings& settings, const fs::path& picture, std::string* why)
{
    std::vector<std::string> argv = {settings.ffprobe};
    argv.insert(argv.end(), kEntries.begin(), kEntries.end());
    for (const char* arg : {"-f", "image2pipe", "-i", "pipe:0"})
        argv.push_back(arg);
    return probe(settings, argv, picture, why);
}

} // namespace lumetta::studio
