#include "Publish.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <thread>

#include "Catalogue.h"
#include "CatalogueLock.h"
#include "ContentDir.h"
#include "DeviceClasses.h"
#include "IdRule.h"
#include "Interrupt.h"
#include "ItemRules.h"
#include "MediaProbe.h"
#include "Mp4Layout.h"
#include "Renditions.h"
#include "Sha256.h"
#include "Subprocess.h"
#include "Transaction.h"

namespace lumetta::studio {

namespace fs = std::filesystem;

namespace {

struct Problem {
    int status;
    std::string why;
};

Problem refused(std::string why) { return {kExitRefused, std::move(why)}; }
Problem failed(std::string why) { return {kExitFailed, std::move(why)}; }

std::string seconds(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", value);
    return text;
}

std::string sizeText(PixelSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// A film ending this much before its stated length is one cut short.
double shortfallAllowed(double duration) { return std::max(0.5, duration * 0.02); }

struct GivenPicture {
    fs::path file;
    PixelSize size;
};

struct Source {
    MediaInfo film;
    double at = 0;
    std::optional<GivenPicture> thumbnail;
    std::optional<GivenPicture> screenshot;
};

struct Staged {
    const DeviceClass* device;
    PixelSize size;
    fs::path folder;
    uint64_t bytes = 0;
    std::string sha256;
    std::string pk;   // once allocated
};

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
    if (!picture || !picture->video || picture->video->width <= 0 || picture->video->height <= 0)
        return refused(std::string(flag) + " " + file.string() + " is not a picture ffmpeg reads" + (why.empty() ? "" : ": " + why));
    const auto& v = *picture->video;
    if (static_cast<uint64_t>(v.width) > s.maxPictureSide || static_cast<uint64_t>(v.height) > s.maxPictureSide)
        return refused(std::string(flag) + " " + file.string() + " is " + std::to_string(v.width) + "x" + std::to_string(v.height)
                       + "; the app takes at most " + std::to_string(s.maxPictureSide) + " a side");
    out = GivenPicture{file, {v.width, v.height}};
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
    if (!(film->duration > 0))
        return refused(c.video.string() + " has no readable duration");
    source.film = *film;
    source.at = c.at.value_or(film->duration / 5);
    if (source.at >= film->duration)
        return refused("--at " + seconds(source.at) + " is past the film's end at " + seconds(film->duration));
    if (c.thumbnail)
        if (auto problem = checkPicture(c.settings, *c.thumbnail, "--thumbnail", source.thumbnail))
            return problem;
    if (c.screenshot)
        if (auto problem = checkPicture(c.settings, *c.screenshot, "--screenshot", source.screenshot))
            return problem;
    return std::nullopt;
}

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
    auto sha = sha256OfFile(file);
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
        auto result = runProgram(argv, {.input = input});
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

// The pk as the catalogue writes it: a number when it is one, else text.
Json pkValue(const std::string& pk)
{
    if (auto n = pkNumber(pk); n && std::to_string(*n) == pk)
        return *n;
    return pk;
}

// A new episode goes before the first episode whose lowest pk is above its own. Pks the studio
// hands out only grow, so that is the end; for pks given with --pk it keeps the catalogue in the
// same order whichever of several studios publishing at once comes first.
size_t placeOfNewEpisode(const Json& catalogue, const std::vector<Staged>& staged)
{
    std::optional<uint64_t> own;
    for (const auto& s : staged)
        if (auto n = pkNumber(s.pk))
            own = std::min(own.value_or(*n), *n);
    if (!own)
        return catalogue.size();
    std::map<std::string, uint64_t> lowest;   // by id and language
    auto episodeOf = [](const Json& item) { return textField(item, "id").value_or("") + '\n' + textField(item, "language").value_or(""); };
    for (const auto& item : catalogue)
        if (auto pk = pkText(item))
            if (auto n = pkNumber(*pk)) {
                auto [at, fresh] = lowest.emplace(episodeOf(item), *n);
                at->second = std::min(at->second, *n);
            }
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (auto key = lowest.find(episodeOf(catalogue[i])); key != lowest.end() && key->second > *own)
            return i;
    return catalogue.size();
}

struct Plan {
    Change change;
    std::vector<std::string> replaced;   // the pks the episode had before
};

// The next catalogue: the episode's old items (if any) give way to the new ones at the first one's
// place; the others stay as they are.
std::optional<Problem> plan(const Command& c, const ContentDir& content, const Json& catalogue, std::vector<Staged>& staged,
                            Plan& out)
{
    std::map<std::string, std::string> pins(c.pins.begin(), c.pins.end());
    std::set<std::string> oldPks;
    std::optional<size_t> position;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const Json& item = catalogue[i];
        if (!isEpisode(item, c.id, c.language))
            continue;
        position = position.value_or(i);
        auto pk = pkText(item);
        if (!pk)
            continue;
        oldPks.insert(*pk);
        out.replaced.push_back(*pk);
        auto device = textField(item, "device");
        // A key below the studio's own is one an app may carry built in: it stays.
        if (device && deviceClassNamed(*device) && !pins.count(*device))
            if (auto n = pkNumber(*pk); n && *n < kFirstAllocatedPk && std::to_string(*n) == *pk)
                pins[*device] = *pk;
    }
    for (const auto& [device, pk] : pins) {
        for (const auto& item : catalogue)
            if (pkText(item) == pk && !isEpisode(item, c.id, c.language))
                return refused("pk " + pk + " belongs to " + textField(item, "id").value_or("?") + " ("
                               + textField(item, "language").value_or("?") + ", " + textField(item, "device").value_or("?") + ")");
        std::error_code ec;
        if (!oldPks.count(pk) && fs::exists(content.episode(pk), ec))
            return refused(content.episode(pk).string() + " exists but no catalogue item names it; move it away or choose another pk");
    }
    uint64_t next = nextFreePk(content, catalogue);
    for (const auto& [device, pk] : pins)
        if (auto n = pkNumber(pk); n && *n >= next && *n < UINT64_MAX)
            next = *n + 1;
    for (auto& s : staged) {
        auto pin = pins.find(s.device->name);
        s.pk = pin != pins.end() ? pin->second : std::to_string(next++);
    }

    if (!position)
        position = placeOfNewEpisode(catalogue, staged);
    Json items = Json::array();
    Json fresh = Json::array();
    for (const auto& s : staged)
        fresh.push_back(Json{{"id", c.id}, {"language", c.language}, {"device", s.device->name}, {"pk", pkValue(s.pk)},
                             {"title", c.title}, {"description", c.description}, {"size_bytes", s.bytes}, {"sha256", s.sha256}});
    for (size_t i = 0; i < catalogue.size(); ++i) {
        if (position == i)
            for (const auto& item : fresh)
                items.push_back(item);
        if (!isEpisode(catalogue[i], c.id, c.language))
            items.push_back(catalogue[i]);
    }
    if (position == catalogue.size())
        for (const auto& item : fresh)
            items.push_back(item);
    if (items.size() > c.settings.maxItems)
        return refused("the catalogue would hold " + std::to_string(items.size()) + " items; the app takes the first "
                       + std::to_string(c.settings.maxItems) + " (--max-items)");

    std::set<std::string> named;
    for (const auto& item : items)
        if (auto pk = pkText(item))
            named.insert(*pk);
    for (const auto& pk : oldPks)
        if (!named.count(pk) && isServableKey(pk))
            out.change.retired.push_back(pk);
    for (const auto& s : staged)
        out.change.placements.push_back({s.pk, s.folder});
    out.change.catalogue = std::move(items);
    out.change.nextPk = next;
    return std::nullopt;
}

void summarise(const Command& c, const Source& source, const std::vector<Staged>& staged, const Plan& plan, StudioOutput& output)
{
    output.out << "published " << c.id << " (" << c.language << "): \"" << c.title << "\", " << seconds(source.film.duration)
               << " from " << c.video.string() << "\n";
    for (const auto& s : staged) {
        char size[32];
        std::snprintf(size, sizeof size, "%.2f MB", static_cast<double>(s.bytes) / 1e6);
        const std::string name = s.device->name;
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
                const PixelSize want = given == &source.thumbnail ? s.device->thumbnail : s.device->screenshot;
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
    if (auto problem = checkRequest(c))
        return finishWith(output, *problem);
    Source source;
    if (auto problem = probeSource(c, source))
        return finishWith(output, *problem);

    ContentDir content(c.content);
    std::error_code ec;
    const bool fresh = !fs::exists(content.root(), ec);
    fs::create_directories(content.root(), ec);
    if (ec)
        return say(output, kExitFailed, "cannot create " + content.root().string() + ": " + ec.message());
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
        std::vector<Staged> none;
        Plan trial;
        if (auto problem = plan(c, content, locked->items, none, trial))
            return finishWith(output, *problem);
    }

    std::vector<Staged> staged;
    for (const auto& device : deviceClasses()) {
        Staged s{&device, renditionSize(*source.film.video, device.video.box), run->stage(device.name)};
        fs::create_directories(s.folder, ec);
        if (ec)
            return say(output, kExitFailed, "cannot create " + s.folder.string() + ": " + ec.message());
        staged.push_back(s);
    }
    if (auto problem = makeFiles(c, source, staged, output))
        return finishWith(output, *problem);
    killPoint("made");

    auto locked = lockCatalogue(content, c.settings, output, &failure);
    if (!locked)
        return say(output, failure.status, failure.why);
    Plan planned;
    if (auto problem = plan(c, content, locked->items, staged, planned))
        return finishWith(output, *problem);
    if (!commit(content, *run, planned.change, output.err, &why))
        return say(output, interrupted() ? kExitInterrupted : kExitFailed, why + "; nothing was published");
    summarise(c, source, staged, planned, output);
    return kExitDone;
}

} // namespace

} // namespace lumetta::studio
