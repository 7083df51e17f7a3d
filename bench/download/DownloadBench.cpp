// bench_download: one large video fetched on loopback from the reference server through the
// app's own path (the card's "download" button, the queue, the real client with progress
// events, the ".part" written and renamed) against `curl -o` of the same address, alternating,
// in the same run. The app's time runs from the press (the card already on screen) to the end
// of the frame that sees the video promoted. Reports the medians, their ratio (curl time / app
// time: 1 means as fast as curl) and the CPU time of the app's event thread while it downloads,
// next to the same thread idling for as long. The client syncs a finished video to the disk before the queue promotes
// it (so a record marked downloaded never points at bytes still in the page cache); curl -o does
// not, so a second figure times `curl -o` followed by `sync FILE` as the like-for-like pair.
// Everything it writes stays under the build tree (build/bench-download).
//
//   bench_download [--size-mb 500] [--runs 5]
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AppHarness.h"
#include "LumettaServer.h"
#include "library/DownloadQueue.h"
#include "shell/AppContext.h"
#include "shell/Texts.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A video of the given size, written once and kept between runs of the bench.
bool ensureVideo(const fs::path& path, std::uintmax_t bytes) {
    std::error_code ec;
    if (fs::exists(path, ec) && fs::file_size(path, ec) == bytes) return true;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<char> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 2654435761u) >> 13);
    for (std::uintmax_t left = bytes; left > 0;) {
        const auto n = static_cast<std::streamsize>(std::min<std::uintmax_t>(left, block.size()));
        out.write(block.data(), n);
        left -= static_cast<std::uintmax_t>(n);
    }
    return static_cast<bool>(out);
}

// Frames of the app at the desktop's pace (one per 1/60 s of real time) until `done` holds.
// `done` is asked right after each frame, so the time taken ends with the frame that finished
// the work, not with the wait for the next one.
template <class Done>
bool runFrames(lumetta::testing::AppHarness& app, Done done, double limitSeconds) {
    const auto start = Clock::now();
    auto next = start;
    if (done()) return true;
    for (;;) {
        if (seconds(Clock::now() - start) > limitSeconds) return false;
        app.advance(1000.0 / 60);
        if (done()) return true;
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
        if (Clock::now() > next + std::chrono::milliseconds(100)) next = Clock::now();
    }
}

} // namespace

int main(int argc, char** argv) {
    std::uintmax_t sizeMb = 500;
    int runs = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--size-mb")) sizeMb = std::strtoull(argv[i + 1], nullptr, 10);
        else if (!std::strcmp(argv[i], "--runs")) runs = std::max(1, std::atoi(argv[i + 1]));
    }
    const fs::path dir = LUMETTA_BENCH_DIR;
    const fs::path content = dir / "content";
    const fs::path documents = dir / "documents";
    const fs::path curlOut = dir / "curl.mp4";
    const std::uintmax_t bytes = sizeMb * 1000 * 1000;
    fs::create_directories(content);
    std::ofstream(content / "catalogue.json") << "[]";
    if (!ensureVideo(content / "episodes" / "1" / "video.mp4", bytes)) {
        std::fprintf(stderr, "bench_download: cannot write the video under %s\n", content.c_str());
        return 1;
    }

    lumetta::server::ServerSettings serverSettings;
    serverSettings.port = 0;
    serverSettings.contentDir = content.string();
    serverSettings.dbPath = (dir / "server.db").string();
    std::ostringstream serverLog;
    lumetta::server::LumettaServer server(serverSettings, serverLog);
    std::string error;
    if (!server.open(&error)) {
        std::fprintf(stderr, "bench_download: %s\n", error.c_str());
        return 1;
    }
    std::thread serving([&] { server.serve(); });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string url = base + "/lumetta/1/video/";

    fs::remove_all(documents);
    fs::create_directories(documents);
    lumetta::Settings settings;
    settings.serverBase = base;
    settings.probeLink = base + "/probe";
    int failures = 0;
    std::vector<double> appTimes, curlTimes, curlSyncTimes, cpuShares;
    double idleShare = 0;
    {
        lumetta::testing::AppHarness app(
            {.realHttp = true, .documentsDir = documents.string(), .settings = settings});
        app.start();
        app.advance(1100);
        auto& ctx = app.ctx();
        const std::string id = ctx.T->text("m_id", "ru", 1);
        const std::string file = (documents / ctx.findEpisode(id)->videoFile).string();

        // The event thread at rest on the home screen, for comparison.
        {
            const double cpu = threadCpuSeconds();
            const auto start = Clock::now();
            runFrames(app, [&] { return seconds(Clock::now() - start) >= 2.0; }, 10);
            idleShare = (threadCpuSeconds() - cpu) / seconds(Clock::now() - start);
        }

        for (int run = 0; run < runs; ++run) {
            fs::remove(file);
            ctx.findEpisode(id)->is_downloaded = false;
            // Each timed run starts with nothing of an earlier one waiting to be written back.
            ::sync();
            // The card is on screen before the press: building it is no part of the download.
            ctx.dispatcher->rebuild(id);
            app.advance(1000.0 / 60);
            const double cpu = threadCpuSeconds();
            const auto start = Clock::now();
            ctx.dispatcher->rebuild("download");
            const bool ok = runFrames(app, [&] { return ctx.list.empty() && !ctx.now_downloading; }, 600);
            const double took = seconds(Clock::now() - start);
            const double cpuTook = threadCpuSeconds() - cpu;
            std::error_code ec;
            if (!ok || !ctx.findEpisode(id)->is_downloaded || fs::file_size(file, ec) != bytes) {
                std::fprintf(stderr, "bench_download: the app's download %d failed\n", run + 1);
                ++failures;
                continue;
            }
            appTimes.push_back(took);
            cpuShares.push_back(cpuTook / took);

            fs::remove(curlOut);
            ::sync();
            const std::string command = "curl -s -o '" + curlOut.string() + "' '" + url + "'";
            const auto curlStart = Clock::now();
            const int status = std::system(command.c_str());
            const double curlTook = seconds(Clock::now() - curlStart);
            if (status != 0 || fs::file_size(curlOut, ec) != bytes) {
                std::fprintf(stderr, "bench_download: curl run %d failed\n", run + 1);
                ++failures;
                continue;
            }
            curlTimes.push_back(curlTook);

            fs::remove(curlOut);
            ::sync();
            const auto syncStart = Clock::now();
            const int syncStatus = std::system((command + " && sync '" + curlOut.string() + "'").c_str());
            const double syncTook = seconds(Clock::now() - syncStart);
            if (syncStatus == 0) curlSyncTimes.push_back(syncTook);
            std::printf("run %d: app %.3f s (event thread %.1f%% of a core), curl %.3f s, curl+sync %.3f s\n",
                        run + 1, took, 100 * cpuTook / took, curlTook, syncTook);
        }
        fs::remove(file);
    }
    fs::remove(curlOut);
    server.stop();
    serving.join();

    if (appTimes.empty() || curlTimes.empty()) return 1;
    const double app = median(appTimes), curl = median(curlTimes);
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("video %.0f MB, %d runs\n", mb, runs);
    std::printf("app:  median %.3f s, %.0f MB/s\n", app, mb / app);
    std::printf("curl: median %.3f s, %.0f MB/s\n", curl, mb / curl);
    std::printf("ratio of medians (curl time / app time): %.3f (goal >= 0.95)\n", curl / app);
    if (!curlSyncTimes.empty()) {
        const double curlSync = median(curlSyncTimes);
        std::printf("curl -o then sync: median %.3f s; ratio (curl+sync time / app time): %.3f\n", curlSync,
                    curlSync / app);
    }
    std::printf("event thread CPU while downloading: median %.1f%% of a core (idle home screen: %.1f%%)\n",
                100 * median(cpuShares), 100 * idleShare);
    return failures == 0 ? 0 : 1;
}
