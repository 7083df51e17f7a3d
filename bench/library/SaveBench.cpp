// The cost of saving the library as the app does it: the whole save_settings of a 2,015-record
// library (ordering, writing the records out, every file the save writes, the console lines),
// against a raw write + fsync + rename + directory fsync of the same bytes in the same
// directory. The two run in turn, run by run; medians and their ratio (goal: at most 2).
//
//   bench_save [--records 2015] [--runs 31] [--dir DIR]
//
// Before each save one record changes, as a finished download or a new favourite changes it,
// so every save has a real reordering to do and new bytes to write. The parts of a save are
// timed on their own too, to show where the time goes.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "app/App.h"
#include "library/Library.h"
#include "library/LibraryFile.h"
#include "platform/WriteAll.h"
#include "platform/headless/HeadlessBackend.h"
#include "screens/ScreensContext.h"
#include "shell/EpisodeRecord.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

std::vector<lumetta::EpisodeRecord> records(int count) {
    std::vector<lumetta::EpisodeRecord> out;
    for (int i = 0; i < count; ++i) {
        lumetta::EpisodeRecord r;
        r.id = "ep" + std::to_string(i);
        r.pk = i * 7 + 3;
        r.thumbnail = r.id + ".ru.thumbnail.png";
        r.screenshot = r.id + ".ru.screenshot.png";
        r.videoFile = r.id + ".ru.mp4";
        r.header = "Приключения в лаборатории, серия " + std::to_string(i);
        r.text = "Профессор и его друзья снова в пути: сегодня они узнают, почему небо голубое, "
                 "как растут кристаллы и что прячется в капле воды. \"Смотри внимательно!\"\n";
        r.is_downloaded = i % 3 == 0;
        r.is_favourite = r.is_downloaded && i % 11 == 0;
        r.is_new = i % 5 == 0;
        r.size = 158;
        out.push_back(std::move(r));
    }
    lumetta::Library::sort_media(out); // as the last save left it
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void syncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// The least a durable replacement of a file can do.
bool rawSave(const std::string& dir, const std::string& bytes) {
    const std::string target = dir + "/raw.settings", temporary = target + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = platform::writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) return false;
    syncDirectory(dir);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int count = 2015, runs = 31;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc) count = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
        else {
            std::fprintf(stderr, "usage: bench_save [--records N] [--runs N] [--dir DIR]\n");
            return 2;
        }
    }
    const bool own = dir.empty();
    if (own) {
        char pattern[] = "/var/tmp/lumetta-bench-save-XXXXXX";
        if (!::mkdtemp(pattern)) return 1;
        dir = pattern;
    }

    // The app itself on the headless backend, its documents on the real disk.
    platform::headless::HeadlessBackend backend({.documentsDir = dir});
    lumetta::App app(backend.platform(), lumetta::Settings{}, {1280, 800}, false);
    app.load();
    backend.runtime().dispatchSystemEvent({platform::SystemEventType::ApplicationStart});
    lumetta::ScreensContext& ctx = app.context();
    ctx.mediaStash = records(count);
    ctx.library->save_settings();
    const std::string libraryPath = dir + "/lumetta.settings";
    const std::size_t bytes = readFile(libraryPath).size();
    if (readFile(libraryPath) != lumetta::libraryFileText(*ctx.mediaStash, ctx.library->keptAside())) {
        std::fprintf(stderr, "bench_save: the library file is not the records' text\n");
        return 1;
    }

    std::vector<double> save, raw, ordering, writing;
    lumetta::LibraryText kept; // as the library keeps its records' parts between saves
    kept.of(*ctx.mediaStash, ctx.library->keptAside());
    for (int run = 0; run < runs; ++run) {
        // One episode finishes its download (or is deleted again): it moves up or down the list.
        auto& stash = *ctx.mediaStash;
        auto it = std::find_if(stash.begin(), stash.end(), [&](const auto& r) { return r.id == "ep" + std::to_string(1 + 3 * (run % 50)); });
        if (it != stash.end()) it->is_downloaded = !it->is_downloaded;

        auto t0 = Clock::now();
        ctx.library->save_settings();
        save.push_back(msSince(t0));

        const std::string written = readFile(libraryPath);
        t0 = Clock::now();
        if (!rawSave(dir, written)) return 1;
        raw.push_back(msSince(t0));

        // The parts without the disk, for the breakdown, on a copy with one record changed again.
        std::vector<lumetta::EpisodeRecord> copy = stash;
        copy[copy.size() / 2].is_favourite = !copy[copy.size() / 2].is_favourite;
        t0 = Clock::now();
        lumetta::Library::sort_media(copy);
        ordering.push_back(msSince(t0));
        t0 = Clock::now();
        const std::string text = kept.of(copy, ctx.library->keptAside());
        writing.push_back(msSince(t0));
        if (text.empty()) return 1;
    }
    const double s = median(save), r = median(raw);
    std::printf("%d records (%zu bytes), %d runs in turn\n", count, bytes, runs);
    std::printf("  ordering %.2f ms, writing the text %.2f ms (no disk)\n", median(ordering), median(writing));
    std::printf("save_settings %.2f ms, raw write + fsync + rename + directory fsync %.2f ms, ratio %.2f (goal: at most 2)\n",
                s, r, r > 0 ? s / r : 0);
    if (own) std::filesystem::remove_all(dir);
    return 0;
}
