// The cost of saving the library: Library's own path (records to the stored file, written to a
// temporary, synced, renamed) for 2,000 records, against a raw write + fsync + rename of the
// same bytes in the same directory; medians of 21 runs and their ratio (goal: at most 2), and
// the old way through a JSON document for comparison.
//
//   bench_save [--records 2000] [--dir DIR]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "library/EpisodeRecord.h"
#include "library/LibraryFile.h"
#include "platform/headless/FakeFiles.h"
#include "shell/LocalFs.h"

namespace {

std::vector<lumetta::EpisodeRecord> records(int count) {
    std::vector<lumetta::EpisodeRecord> out;
    for (int i = 0; i < count; ++i) {
        lumetta::EpisodeRecord r;
        r.id = "ep" + std::to_string(i);
        r.pk = i * 7 + 3;
        r.thumbnail = r.id + ".ru.thumbnail.png";
        r.screenshot = r.id + ".ru.screenshot.png";
        r.header = "Приключения в лаборатории, серия " + std::to_string(i);
        r.text = "Профессор и его друзья снова в пути: сегодня они узнают, почему небо голубое, "
                 "как растут кристаллы и что прячется в капле воды. \"Смотри внимательно!\"\n";
        r.is_downloaded = i % 3 == 0;
        r.is_favourite = i % 11 == 0;
        r.is_new = i % 5 == 0;
        r.videoFile = r.id + ".ru.mp4";
        r.size = i % 4 ? 158 : 42.5;
        out.push_back(std::move(r));
    }
    return out;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool rawSave(const std::string& dir, const std::string& bytes) {
    const std::string target = dir + "/raw.settings", temporary = target + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) && ::fsync(fd) == 0;
    ::close(fd);
    return ok && std::rename(temporary.c_str(), target.c_str()) == 0;
}

} // namespace

int main(int argc, char** argv) {
    int count = 2000;
    std::string dir;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--records") && i + 1 < argc) count = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--dir") && i + 1 < argc) dir = argv[++i];
    }
    bool own = dir.empty();
    if (own) {
        char tmpl[] = "/tmp/lumetta-bench-save-XXXXXX";
        if (!mkdtemp(tmpl)) return 1;
        dir = tmpl;
    }
    platform::headless::FakeFiles files(dir, dir, dir);
    lumetta::LocalFs fs(files);
    const auto library = records(count);
    const std::string bytes = lumetta::libraryFileText(library);
    std::vector<double> app, raw, document;
    using clock = std::chrono::steady_clock;
    for (int run = 0; run < 21; ++run) {
        auto t0 = clock::now();
        if (!fs.saveText(lumetta::libraryFileText(library), "lumetta.settings")) return 1;
        auto t1 = clock::now();
        if (!rawSave(dir, bytes)) return 1;
        auto t2 = clock::now();
        nlohmann::json table = nlohmann::json::array();
        for (const auto& r : library) table.push_back(r.toJson());
        if (!fs.saveTable(table, "document.settings")) return 1;
        auto t3 = clock::now();
        document.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count());
        app.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        raw.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count());
    }
    std::printf("%d records (%zu bytes): save %.2f ms, raw write + fsync + rename %.2f ms, ratio %.2f (goal: at most 2)\n",
                count, bytes.size(), median(app), median(raw), median(app) / median(raw));
    std::printf("for comparison, through a JSON document: %.2f ms, ratio %.2f\n", median(document),
                median(document) / median(raw));
    if (own) std::filesystem::remove_all(dir);
    return 0;
}
