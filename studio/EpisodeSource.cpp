/*
 * Turns a publish command into a Source or into the first reason to refuse it. The request is
 * judged from the command alone, without touching a file, so it comes before the probes, which
 * have to run programs on the film and pictures. Unlike the catalogue check, both steps stop at
 * the first problem. The Source is filled along the way, so after a refusal it may be half set and
 * is not to be used.
 */
#include "EpisodeSource.h"

#include <set>

#include "Catalogue.h"
#include "IdRule.h"
#include "ItemRules.h"

namespace lumetta::studio {

namespace fs = std::filesystem;

namespace {

// Sets out only when every test has passed, so a picture that is present in the Source has a
// known, positive size within the app's limits.
std::optional<Problem> checkPicture(const StudioSettings& s, const fs::path& file, const char* flag,
                                    std::optional<GivenPicture>& out)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return refused(std::string(flag) + " " + file.string() + ": no such file");
    const auto bytes = fs::file_size(file, ec);
    if (ec || bytes > s.maxPictureBytes)
        return refused(std::string(flag) + " " + file.string() + " is " + std::to_string(bytes) + " bytes; the app takes at most "
                       + std::to_string(s.maxPictureBytes));
    std::string why;
    auto picture = probePicture(s, file, &why);
    // Sizes of zero or less are turned away here, so the casts to unsigned below keep their
    // values.
    if (!picture || !picture->video || picture->video->width <= 0 || picture->video->height <= 0)
        return refused(std::string(flag) + " " + file.string() + " is not a picture ffmpeg reads" + (why.empty() ? "" : ": " + why));
    const auto& v = *picture->video;
    if (static_cast<uint64_t>(v.width) > s.maxPictureSide || static_cast<uint64_t>(v.height) > s.maxPictureSide)
        return refused(std::string(flag) + " " + file.string() + " is " + std::to_string(v.width) + "x" + std::to_string(v.height)
                       + "; the app takes at most " + std::to_string(s.maxPictureSide) + " a side");
    out = GivenPicture{file, {v.width, v.height}};
    return std::nullopt;
}

} // namespace

std::optional<Problem> checkRequest(const Command& c)
{
    const StudioSettings& s = c.settings;
    if (auto why = idProblem(c.id))
        return refused(*why + " (the app would not keep this episode)");
    if (auto why = textProblem("the id", c.id, s.maxTextBytes))
        return refused(*why);
    if (auto why = languageProblem(c.language, s.maxTextBytes))
        return refused(*why);
    if (auto why = textProblem("--title", c.title, s.maxTextBytes))
        return refused(*why);
    if (c.title.empty())
        return refused("--title is empty");
    if (auto why = textProblem("--description", c.description, s.maxTextBytes))
        return refused(*why);
    // One set for each direction: a class may be pinned once, and a pk may go to one class. With
    // iPad=7 and iPhone=7 the second pin is refused, as both would claim one folder.
    std::set<std::string> pinned, devices;
    for (const auto& [device, pk] : c.pins) {
        if (!deviceClassNamed(device))
            return refused("--pk " + device + "=" + pk + ": no such device class (iPad, iPhone)");
        if (!isServableKey(pk))
            return refused("--pk " + device + "=" + pk + ": a pk is 1 to 64 of A-Z a-z 0-9 _ -");
        if (!devices.insert(device).second)
            return refused("--pk " + device + " given twice");
        if (!pinned.insert(pk).second)
            return refused("--pk " + pk + " given for two device classes");
    }
    return std::nullopt;
}

std::optional<Problem> probeSource(const Command& c, Source& source)
{
    std::error_code ec;
    if (!fs::is_regular_file(c.video, ec))
        return refused("--video " + c.video.string() + ": no such file");
    std::string why;
    auto film = probeFilm(c.settings, c.video, &why);
    if (!film)
        return refused(c.video.string() + " is not a film ffmpeg reads: " + why);
    if (!film->video || film->video->width <= 0 || film->video->height <= 0)
        return refused(c.video.string() + " holds no video stream" + std::string(film->audio ? " (only sound)" : ""));
    // The negated test also refuses a duration that is not a number, which would slip through a
    // plain <= 0.
    if (!(film->duration > 0))
        return refused(c.video.string() + " has no readable duration");
    source.film = *film;
    // Without --at the frame comes from a fifth of the way in: 120 seconds into a 600-second film.
    // That default lies before the end for any positive duration.
    source.at = c.at.value_or(film->duration / 5);
    // The end itself is refused too, since no frame starts there.
    if (source.at >= film->duration)
        return refused("--at " + seconds(source.at) + " is past the film's end at " + seconds(film->duration));
    // A picture that was not given leaves its optional empty, and makePictures() then cuts that
    // picture from the film at source.at.
    if (c.thumbnail)
        if (auto problem = checkPicture(c.settings, *c.thumbnail, "--thumbnail", source.thumbnail))
            return problem;
    if (c.screenshot)
        if (auto problem = checkPicture(c.settings, *c.screenshot, "--screenshot", source.screenshot))
            return problem;
    return std::nullopt;
}

} // namespace lumetta::studio
