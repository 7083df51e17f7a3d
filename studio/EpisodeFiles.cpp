#include "EpisodeFiles.h"

#include <algorithm>
#include <thread>

#include "ContentDir.h"
#include "Interrupt.h"
#include "Mp4Layout.h"
#include "Progress.h"
#include "Renditions.h"
#include "platform/net/Sha256.h"
#include "Subprocess.h"

namespace lumetta::studio {

namespace fs = std::filesystem;

namespace {

// A film ending this much before its stated length is one cut short.
double shortfallAllowed(double duration) { return std::max(0.5, duration * 0.02); }

// The rendition as the devices will meet it: the whole length, the index first. Codecs and size
// are what the command asked of ffmpeg; `check` reads them back.
std::optional<Problem> verifyRendition(const Command& c, const Source& source, const Staged& staged, double made)
{
    const std::string name = std::string(staged.device->name) + " rendition";
    if (made < source.film.duration - shortfallAllowed(source.film.duration))
        return refused(c.video.string() + " breaks off at " + seconds(made) + " of its " + seconds(source.film.duration)
                       + ": the file seems cut short");
    if (indexFirst(staged.folder / kVideoFile) != IndexPlace::First)
        return failed("the " + name + " does not have its index first");
    return std::nullopt;
}

std::optional<Problem> makeRendition(const Command& c, const Source& source, Staged& staged, Progress& progress, size_t slot)
{
    const fs::path file = staged.folder / kVideoFile;
    const double duration = source.film.duration;
    RunOptions options;
    // ffmpeg reports twice a second; one that says nothing for a probe's time is stuck on the film.
    options.silenceSeconds = c.settings.probeSeconds;
    double made = 0;   // ffmpeg's last word on how far it got is the rendition's length
    options.onLine = [&](const std::string& line) {
        double done = 0;
        if (progressSeconds(line, &done)) {
            made = done;
            progress.at(slot, done / duration);
            if (done >= duration / 2)
                killPoint("encoding");
        }
    };
    auto run = runProgram(renditionCommand(c.settings, c.video, source.film, *staged.device, staged.size, file), options);
    if (interrupted())
        return Problem{kExitInterrupted, "interrupted; nothing was published"};
    if (!run.succeeded())
        return failed("the " + std::string(staged.device->name) + " rendition: " + run.failure("ffmpeg"));
    progress.at(slot, 1);
    if (auto problem = verifyRendition(c, source, staged, made))
        return problem;
    std::error_code ec;
    staged.bytes = fs::file_size(file, ec);
    auto sha = platform::net::sha256OfFile(file.string());
    if (ec || !sha)
        return failed("cannot read back " + file.string());
    staged.sha256 = *sha;
    return std::nullopt;
}

std::optional<Problem> makePictures(const Command& c, const Source& source, const std::vector<Staged>& staged)
{
    std::vector<PictureOutput> fromFrame, fromThumbnail, fromScreenshot;
    for (const auto& s : staged) {
        (source.thumbnail ? fromThumbnail : fromFrame).push_back({s.device->thumbnail, s.folder / kThumbnailFile});
        (source.screenshot ? fromScreenshot : fromFrame).push_back({s.device->screenshot, s.folder / kScreenshotFile});
    }
    auto run = [&](const std::vector<std::string>& argv, std::optional<fs::path> input) -> std::optional<Problem> {
        // A frame or a picture takes a moment; a file built to make the decoder hang is given up.
        auto result = runProgram(argv, {.timeoutSeconds = c.settings.probeSeconds, .input = input});
        if (interrupted())
            return Problem{kExitInterrupted, "interrupted; nothing was published"};
        if (!result.succeeded())
            return failed("the pictures: " + result.failure("ffmpeg"));
        return std::nullopt;
    };
    if (!fromFrame.empty())
        if (auto problem = run(framePicturesCommand(c.settings, c.video, source.film, source.at, fromFrame), std::nullopt))
            return problem;
    if (!fromThumbnail.empty())
        if (auto problem = run(givenPicturesCommand(c.settings, fromThumbnail), source.thumbnail->file))
            return problem;
    if (!fromScreenshot.empty())
        if (auto problem = run(givenPicturesCommand(c.settings, fromScreenshot), source.screenshot->file))
            return problem;
    // The filters cut every picture to its size exactly; what is left to see is that each was made
    // (a frame past the last one the decoder gives makes none). `check` looks at them whole.
    std::error_code ec;
    for (const auto& list : {fromFrame, fromThumbnail, fromScreenshot})
        for (const auto& picture : list)
            if (!fs::is_regular_file(picture.file, ec) || fs::file_size(picture.file, ec) == 0)
                return failed("no picture was made at " + seconds(source.at) + " into the film (" + picture.file.filename().string() + ")");
    return std::nullopt;
}

} // namespace

// The renditions and the pictures side by side, each ffmpeg on its own thread: the film is read
// by all at once, and a many-core machine is kept busy.
std::optional<Problem> makeFiles(const Command& c, const Source& source, std::vector<Staged>& staged, StudioOutput& output)
{
    Progress progress(output.err, output.progress);
    std::vector<std::string> labels;
    for (const auto& s : staged)
        labels.push_back(std::string(s.device->name) + " " + sizeText(s.size));
    progress.begin(labels);
    std::vector<std::optional<Problem>> problems(staged.size() + 1);
    std::vector<std::thread> workers;
    for (size_t i = 0; i < staged.size(); ++i)
        workers.emplace_back([&, i] { problems[i] = makeRendition(c, source, staged[i], progress, i); });
    workers.emplace_back([&] { problems.back() = makePictures(c, source, staged); });
    for (auto& worker : workers)
        worker.join();
    progress.end();
    for (const auto& status : {kExitInterrupted, kExitRefused, kExitFailed})
        for (const auto& problem : problems)
            if (problem && problem->status == status)
                return problem;
    return std::nullopt;
}

} // namespace lumetta::studio
