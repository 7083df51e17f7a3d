/*
 * Publishes one episode: the request is checked, the film probed, the files for each device class
 * made in staging folders, and the result committed to the catalogue. publishEpisode looks after
 * the content directory, publishInto does the work within it. The catalogue is planned twice, once
 * before encoding to refuse early and once after it for the plan that is committed. A step that
 * fails reports its reason and returns its status, and the steps after it do not run.
 */
#include "Publish.h"

#include <cstdio>

#include "CatalogueLock.h"
#include "CataloguePlan.h"
#include "ContentDir.h"
#include "EpisodeFiles.h"
#include "EpisodeSource.h"
#include "Interrupt.h"
#include "Renditions.h"
#include "Transaction.h"

namespace lumetta::studio {

namespace fs = std::filesystem;

namespace {

void summarise(const Command& c, const Source& source, const std::vector<Staged>& staged, const Plan& plan, StudioOutput& output)
{
    output.out << "published " << c.id << " (" << c.language << "): \"" << c.title << "\", " << seconds(source.film.duration)
               << " from " << c.video.string() << "\n";
    for (const auto& s : staged) {
        char size[32];
        std::snprintf(size, sizeof size, "%.2f MB", static_cast<double>(s.bytes) / 1e6);
        const std::string name = s.device->name;
        // Pads names to eight columns: "iPad" gets four spaces. The test keeps the unsigned
        // subtraction from wrapping on a longer name.
        output.out << "  " << name << std::string(name.size() < 8 ? 8 - name.size() : 0, ' ') << "pk " << s.pk << "  "
                   << sizeText(s.size) << "  " << size << "  sha256 " << s.sha256 << "\n";
    }
    auto from = [&](const std::optional<GivenPicture>& given) {
        return given ? given->file.string() + " (" + sizeText(given->size) + ")" : "the frame at " + seconds(source.at);
    };
    output.out << "  thumbnails from " << from(source.thumbnail) << ", screenshots from " << from(source.screenshot) << "\n";
    for (const auto* given : {&source.thumbnail, &source.screenshot})
        if (*given)
            for (const auto& s : staged) {
                // The address tells which of the two pictures is at hand, and so which of the
                // device's sizes to compare it with.
                const PixelSize want = given == &source.thumbnail ? s.device->thumbnail : s.device->screenshot;
                // One short side is enough: 400x300 is noted for a wanted 320x320.
                if ((*given)->size.width < want.width || (*given)->size.height < want.height)
                    output.out << "  note: " << (*given)->file.string() << " was enlarged to " << sizeText(want) << " for "
                               << s.device->name << "\n";
            }
    if (!plan.replaced.empty()) {
        output.out << "  replaced the items at pk";
        for (const auto& pk : plan.replaced)
            output.out << " " << pk;
        output.out << "\n";
    }
    output.out << "  catalogue: " << plan.change.catalogue.size() << " items\n";
}

int finishWith(StudioOutput& output, const Problem& problem) { return say(output, problem.status, problem.why); }

int publishInto(const Command& c, const Source& source, const ContentDir& content, StudioOutput& output);

} // namespace

int publishEpisode(const Command& c, StudioOutput& output)
{
    // Both checks come before the content directory is created, so a refused request or film
    // leaves no new folder behind.
    if (auto problem = checkRequest(c))
        return finishWith(output, *problem);
    Source source;
    if (auto problem = probeSource(c, source))
        return finishWith(output, *problem);

    ContentDir content(c.content);
    std::error_code ec;
    // Has to be asked before create_directories, after which the folder exists either way.
    const bool fresh = !fs::exists(content.root(), ec);
    fs::create_directories(content.root(), ec);
    if (ec)
        return say(output, kExitFailed, "cannot create " + content.root().string() + ": " + ec.message());
    // By the time this returns, publishInto's run and lock objects are destroyed, so the removal
    // below does not pull the folder from under them.
    const int status = publishInto(c, source, content, output);
    // A content directory made for a publish that did not happen goes again.
    if (fresh && status != kExitDone && !fs::exists(content.catalogue(), ec) && !fs::exists(content.episodes(), ec))
        fs::remove_all(content.root(), ec);
    return status;
}

namespace {

int publishInto(const Command& c, const Source& source, const ContentDir& content, StudioOutput& output)
{
    std::error_code ec;
    std::string why;
    auto run = Run::start(content, &why);
    if (!run)
        return say(output, kExitFailed, why);

    // A first look, so that what the catalogue will refuse is said before minutes of encoding.
    Failure failure;
    {
        auto locked = lockCatalogue(content, c.settings, output, &failure);
        if (!locked)
            return say(output, failure.status, failure.why);
        // Planned with no staged files: only a refusal matters here, and the trial plan is
        // discarded. The enclosing block ends the lock object's life before the encoding starts.
        std::vector<Staged> none;
        Plan trial;
        if (auto problem = planCatalogue(c, content, locked->items, none, trial))
            return finishWith(output, *problem);
    }

    std::vector<Staged> staged;
    for (const auto& device : deviceClasses()) {
        // Requires source.film.video to be set. The device is kept by pointer, so the list it
        // comes from has to outlive `staged`.
        Staged s{&device, renditionSize(*source.film.video, device.video.box), run->stage(device.name)};
        fs::create_directories(s.folder, ec);
        if (ec)
            return say(output, kExitFailed, "cannot create " + s.folder.string() + ": " + ec.message());
        staged.push_back(s);
    }
    if (auto problem = makeFiles(c, source, staged, output))
        return finishWith(output, *problem);
    killPoint("made");

    // The catalogue may have changed during the encoding, so it is locked and read afresh. This
    // lock object lives until the function returns, which keeps the plan and its commit under one
    // lock.
    auto locked = lockCatalogue(content, c.settings, output, &failure);
    if (!locked)
        return say(output, failure.status, failure.why);
    Plan planned;
    if (auto problem = planCatalogue(c, content, locked->items, staged, planned))
        return finishWith(output, *problem);
    // The interrupt flag only selects the status of a commit that failed; a signal that arrives
    // once the commit has succeeded still ends in kExitDone.
    if (!commit(content, *run, planned.change, output.err, &why))
        return say(output, interrupted() ? kExitInterrupted : kExitFailed, why + "; nothing was published");
    summarise(c, source, staged, planned, output);
    return kExitDone;
}

} // namespace

} // namespace lumetta::studio
