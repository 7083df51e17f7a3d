/*
 * Judges the whole catalogue in two passes. The first walks the items in order on one thread,
 * because spotting a repeated episode or pk needs maps that the items share. The second lets up to
 * four threads probe the files of those items whose pk can name a folder. Both passes add
 * sentences to the item's own problem list, so one run can show several faults of one item.
 * Printing waits until the threads are joined, which keeps the report in catalogue order.
 */
#include "CheckContent.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <thread>

#include "Catalogue.h"
#include "ContentDir.h"
#include "DeviceClasses.h"
#include "FileOps.h"
#include "IdRule.h"
#include "ItemRules.h"
#include "MediaProbe.h"
#include "Mp4Layout.h"
#include "platform/net/Sha256.h"
#include "Subprocess.h"
#include "Utf8.h"

namespace lumetta::studio {

namespace fs = std::filesystem;

namespace {

// Enough of the film to show it decodes, without decoding hours of a catalogue.
constexpr const char* kOpeningSeconds = "3";

// An item is ok exactly when its problems list is empty; no separate flag is kept.
struct ItemReport {
    Json json;   // id, language, device, pk, title, size_bytes
    std::vector<std::string> problems;
};

// The const operator[] must not be asked for a key that is absent, so both the kind of value and
// the key are tested first.
Json fieldOrNull(const Json& item, const char* key)
{
    if (!item.is_object() || !item.contains(key))
        return nullptr;
    return item[key];
}

// Each field's tests form one else-if chain: a field adds at most one problem from its chain, a
// later test can rely on the field being there, and a bad field does not hide the next one's
// problem.
void checkTexts(const Json& item, const StudioSettings& s, std::vector<std::string>& problems)
{
    auto id = textField(item, "id");
    if (!id)
        problems.push_back("no id (text)");
    else if (auto why = idProblem(*id))
        problems.push_back(*why);
    else if (auto why = textProblem("the id", *id, s.maxTextBytes))
        problems.push_back(*why);
    auto language = textField(item, "language");
    if (!language)
        problems.push_back("no language (text)");
    else if (auto why = languageProblem(*language, s.maxTextBytes))
        problems.push_back(*why);
    auto device = textField(item, "device");
    if (!device)
        problems.push_back("no device (text)");
    else if (!deviceClassNamed(*device))
        problems.push_back("device \"" + printable(*device) + "\" is no class the app asks for (iPad, iPhone)");
    for (const char* key : {"title", "description"}) {
        auto text = textField(item, key);
        if (!text)
            problems.push_back(std::string("no ") + key + " (text)");
        else if (auto why = textProblem(std::string("the ") + key, *text, s.maxTextBytes))
            problems.push_back(*why);
    }
    // Compares an optional with an empty string, so it is true only for a title that is present
    // and empty; a missing title was already reported in the loop.
    if (textField(item, "title") == std::string())
        problems.push_back("the title is empty");
}

// Adds to the problems and goes on where it can: a picture that is too large in bytes is still
// probed for its format and size. It returns early only when there is no picture to describe.
void checkPicture(const StudioSettings& s, const fs::path& file, const char* name, const DeviceClass* device, PixelSize want,
                  std::vector<std::string>& problems)
{
    std::error_code ec;
    if (fs::file_size(file, ec) > s.maxPictureBytes)
        problems.push_back(std::string(name) + " is over the app's " + std::to_string(s.maxPictureBytes) + " bytes");
    std::string why;
    auto picture = probePicture(s, file, &why);
    if (!picture || !picture->video) {
        problems.push_back(std::string(name) + " is not a picture: " + why);
        return;
    }
    const auto& v = *picture->video;
    if (v.codec != "png")
        problems.push_back(std::string(name) + " is " + v.codec + ", not PNG");
    // Without a known class there is no size to hold the picture to, and the caller passes 0x0;
    // testing device first keeps that placeholder out of the report.
    if (device && (v.width != want.width || v.height != want.height))
        problems.push_back(std::string(name) + " is " + std::to_string(v.width) + "x" + std::to_string(v.height) + ", not the "
                           + std::to_string(want.width) + "x" + std::to_string(want.height) + " of " + device->name);
}

// Runs from the cheap facts to the costly ones. Size and hash are compared even for a file that
// does not play; the codec, index and decoding tests need a video stream and are skipped without
// one.
void checkVideo(const StudioSettings& s, const Json& item, const fs::path& file, ItemReport& report)
{
    auto& problems = report.problems;
    std::error_code ec;
    const uint64_t size = fs::file_size(file, ec);
    // Stored before any test, so the report carries the file's real size whatever the catalogue
    // states.
    report.json["size_bytes"] = size;
    auto stated = item.find("size_bytes");
    if (stated == item.end())
        problems.push_back("no size_bytes");
    else if (!stated->is_number_unsigned() || stated->get<uint64_t>() != size)
        problems.push_back("size_bytes says " + stated->dump() + ", the video is " + std::to_string(size) + " bytes");
    auto sha = textField(item, "sha256");
    if (!sha)
        problems.push_back("no sha256");
    else if (sha != platform::net::sha256OfFile(file.string()))
        problems.push_back("sha256 does not match the video");

    std::string why;
    auto film = probeFilm(s, file, &why);
    if (!film || !film->video) {
        problems.push_back("the video does not play: " + (why.empty() ? "no video stream" : why));
        return;
    }
    // Looks for mp4 inside the format text, because ffprobe names this family of containers with
    // one comma-separated list, not a single word.
    if (film->format.find("mp4") == std::string::npos || film->video->codec != "h264")
        problems.push_back("the video is " + film->video->codec + " in " + film->format + ", not H.264 in MP4");
    // A film without sound passes; only a sound stream that is present must be AAC.
    if (film->audio && film->audio->codec != "aac")
        problems.push_back("the sound is " + film->audio->codec + ", not AAC");
    // Written as a negation so that a duration that is not a number is caught along with zero and
    // negative ones.
    if (!(film->duration > 0))
        problems.push_back("the video has no readable duration");
    if (indexFirst(file) != IndexPlace::First)
        problems.push_back("the video's index is not at its front (a player must fetch it all before playing)");
    // The -t stands before the input's arguments, so it limits how much of the film is read. The
    // null output decodes the frames and throws them away.
    std::vector<std::string> argv = {s.ffmpeg, "-hide_banner", "-nostdin", "-nostats", "-v", "error", "-t", kOpeningSeconds};
    for (const auto& arg : filmInput(file))
        argv.push_back(arg);
    argv.insert(argv.end(), {"-f", "null", "-"});
    auto decode = runProgram(argv, {.timeoutSeconds = s.probeSeconds});
    // ffmpeg can meet broken frames and still exit with success. At -v error it prints only
    // errors, so any text left on its error output counts as a failure.
    if (!decode.succeeded() || !decode.errTail.empty())
        problems.push_back("the video's opening does not decode: " + decode.failure("ffmpeg"));
}

// Carries an item from the first pass to the second. The device points into the static class
// table, so it stays valid for the whole run.
struct ItemWork {
    ItemReport report;
    std::optional<std::string> pk;   // its folder's files are checked when set
    const DeviceClass* device = nullptr;
};

// What the catalogue alone tells of an item: its texts, its class, its place, its pk.
ItemWork checkListing(const StudioSettings& s, const Json& item, size_t index, std::map<std::string, size_t>& episodes,
                      std::map<std::string, size_t>& pks)
{
    ItemWork work;
    ItemReport& report = work.report;
    // All six keys are set here, even for an item that is not an object, because describe() reads
    // them without asking whether they exist.
    report.json = {{"id", fieldOrNull(item, "id")},       {"language", fieldOrNull(item, "language")},
                   {"device", fieldOrNull(item, "device")}, {"pk", fieldOrNull(item, "pk")},
                   {"title", fieldOrNull(item, "title")}, {"size_bytes", nullptr}};
    auto& problems = report.problems;
    // People count from 1: index 0 is reported as item 1.
    const std::string number = "item " + std::to_string(index + 1);
    if (!item.is_object()) {
        problems.push_back(number + " is not an object");
        return work;
    }
    // With a limit of 100, index 99 (item 100) is the last one accepted and index 100 is reported.
    // The item is still checked in full.
    if (index >= s.maxItems)
        problems.push_back(number + " is past the first " + std::to_string(s.maxItems) + " the app takes");
    checkTexts(item, s, problems);
    // dump() keeps the quotes of each text, so the parts cannot run together: "ab" with "c" and
    // "a" with "bc" make different keys. A missing field becomes null, so two items lacking all
    // three fields count as the same episode.
    const std::string episode = item.value("id", Json()).dump() + item.value("language", Json()).dump() + item.value("device", Json()).dump();
    // emplace leaves an existing entry alone, so a third copy is also reported against the first
    // item, not the second.
    if (auto [first, fresh] = episodes.emplace(episode, index); !fresh)
        problems.push_back("the same id, language and device as item " + std::to_string(first->second + 1));
    auto pk = pkText(item);
    // The pk becomes a folder name in checkFiles(), so one outside these characters never reaches
    // a path. Leaving work.pk unset is what makes the second pass skip the item.
    if (!pk || !isServableKey(*pk)) {
        problems.push_back("no pk the server serves (1 to 64 of A-Z a-z 0-9 _ -)");
        return work;
    }
    // A repeated pk is reported but kept: the shared folder is checked for each item, against that
    // item's own size_bytes and sha256.
    if (auto [first, fresh] = pks.emplace(*pk, index); !fresh)
        problems.push_back("pk " + *pk + " is item " + std::to_string(first->second + 1) + "'s too");
    work.pk = pk;
    work.device = deviceClassNamed(textField(item, "device").value_or(""));
    return work;
}

// What the item's folder holds, as the devices will meet it.
void checkFiles(const ContentDir& content, const StudioSettings& s, const Json& item, ItemWork& work)
{
    const fs::path folder = content.episode(*work.pk);
    const DeviceClass* device = work.device;
    auto& problems = work.report.problems;
    std::error_code ec;
    // Missing files are reported here, and the tests below run only on files that exist, so an
    // absent file yields one problem and not a string of failed probes.
    for (const char* name : {kThumbnailFile, kScreenshotFile, kVideoFile})
        if (!fs::is_regular_file(folder / name, ec))
            problems.push_back("no episodes/" + *work.pk + "/" + name);
    if (fs::is_regular_file(folder / kThumbnailFile, ec))
        checkPicture(s, folder / kThumbnailFile, kThumbnailFile, device, device ? device->thumbnail : PixelSize{}, problems);
    if (fs::is_regular_file(folder / kScreenshotFile, ec))
        checkPicture(s, folder / kScreenshotFile, kScreenshotFile, device, device ? device->screenshot : PixelSize{}, problems);
    if (fs::is_regular_file(folder / kVideoFile, ec))
        checkVideo(s, item, folder / kVideoFile, work.report);
}

// Builds a heading such as ep7 (ru, iPad, pk 107). A null shows as ?, and other values that are
// not text are printed as JSON, so a numeric pk needs no special case.
std::string describe(const Json& json)
{
    auto part = [&](const char* key) {
        const Json& v = json[key];
        return v.is_string() ? printable(v.get<std::string>()) : v.is_null() ? std::string("?") : printable(v.dump());
    };
    return part("id") + " (" + part("language") + ", " + part("device") + ", pk " + part("pk") + ")";
}

} // namespace

int checkContent(const Command& c, StudioOutput& output)
{
    ContentDir content(c.content);
    std::error_code ec;
    // With --json even a check that could not start prints an object with ok false and no items,
    // so whoever parses the output still gets JSON.
    auto fail = [&](const std::string& why) {
        if (c.json)
            output.out << Json{{"ok", false}, {"items", Json::array()}}.dump() << "\n";
        return say(output, kExitFailed, why);
    };
    if (!fs::is_regular_file(content.catalogue(), ec))
        return fail("no catalogue at " + content.catalogue().string());
    // Held shared, so no publish changes files under the check; left out where the studio has
    // never written (a read-only copy, say).
    std::optional<FileLock> lock = fs::is_directory(content.studio(), ec)
        ? FileLock::take(content.lockFile(), FileLock::Mode::Shared, FileLock::Wait::Block)
        : std::nullopt;
    std::string why;
    auto catalogue = readCatalogue(content.catalogue(), c.settings.maxCatalogueBytes, &why);
    if (!catalogue)
        return fail(why);

    // Each maps a key to the index of the first item that had it. They are filled before the
    // threads start and not used by them.
    std::map<std::string, size_t> episodes, pks;
    std::vector<ItemWork> work;
    for (size_t i = 0; i < catalogue->size(); ++i)
        work.push_back(checkListing(c.settings, (*catalogue)[i], i, episodes, pks));
    // The files of several items at once: each is mostly waiting for ffprobe and ffmpeg.
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    // hardware_concurrency() may return 0 when it cannot tell; the clamp turns that into one
    // worker, and 16 cores into four.
    for (unsigned w = 0; w < std::clamp(std::thread::hardware_concurrency(), 1u, 4u); ++w)
        workers.emplace_back([&] {
            // The atomic increment hands each index to one worker only, so no two write to the
            // same entry. The vector must not grow while they run, since that would move the
            // entries.
            for (size_t i; (i = next++) < work.size();)
                if (work[i].pk)
                    checkFiles(content, c.settings, (*catalogue)[i], work[i]);
        });
    for (auto& worker : workers)
        worker.join();

    Json items = Json::array();
    size_t withProblems = 0;
    for (auto& w : work) {
        ItemReport& report = w.report;
        withProblems += !report.problems.empty();
        if (!c.json) {
            output.out << describe(report.json) << (report.problems.empty() ? ": ok\n" : ":\n");
            for (const auto& problem : report.problems)
                output.out << "  - " << printable(problem) << "\n";
        }
        report.json["problems"] = report.problems;
        // The JSON is moved out here, so the heading has to be printed before this point.
        items.push_back(std::move(report.json));
    }
    // Problem texts can quote bytes from files or programs that are not valid UTF-8. The default
    // handler would throw on them; replace puts a substitute character in and the report still
    // comes out.
    if (c.json)
        output.out << Json{{"ok", withProblems == 0}, {"items", items}}.dump(-1, ' ', false, Json::error_handler_t::replace) << "\n";
    else
        output.out << catalogue->size() << " items: " << catalogue->size() - withProblems << " ok, " << withProblems
                   << " with problems\n";
    return withProblems == 0 ? kExitDone : kExitFailed;
}

} // namespace lumetta::studio
