// A finished download is on the disk before the app hears of it: its bytes are synced before the
// file takes the target's name (Replace) or before the result is delivered (Resume, whose file
// the download queue renames next). Without that a power cut could leave the episode's name on
// an empty or torn file that the library takes for a whole video.
//
// The order is seen from inside the process: this test program defines fsync, fdatasync and the
// rename calls itself, records each (with the path the descriptor stands for) and hands on to
// the C library's own.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScriptedServer.h"
#include "NetTestSupport.h"
#include "platform/net/CurlHttp.h"

namespace {

struct Call {
    std::string what; // "sync", "rename" or "done"
    std::string path; // the synced file, or a rename's source
    std::string to;   // a rename's target
};

std::mutex callsMutex;
std::vector<Call> calls;

void record(Call call) {
    std::lock_guard lock(callsMutex);
    calls.push_back(std::move(call));
}

std::string pathOf(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd) {
    record({"sync", pathOf(fd), {}});
    static const auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

int fdatasync(int fd) {
    record({"sync", pathOf(fd), {}});
    static const auto next = real<int (*)(int)>("fdatasync");
    return next(fd);
}

int rename(const char* from, const char* to) noexcept {
    record({"rename", from, to});
    static const auto next = real<int (*)(const char*, const char*)>("rename");
    return next(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    record({"rename", from, to});
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    return next(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    record({"rename", from, to});
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
    return next(fromDir, from, toDir, to, flags);
}

} // extern "C"

namespace {

using namespace nettest;

TEST(DurableDownload, TheBytesAreSyncedBeforeTheFileTakesItsNameOrTheResultIsDelivered) {
    const std::string body(300 * 1000, 'f');
    ScriptedServer server([&](const ScriptedServer::Request&, ScriptedServer::Connection& c) {
        c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    });
    platform::Runtime runtime{{1280, 800}};
    platform::net::CurlHttp http(runtime);
    for (const auto mode : {platform::DownloadMode::Replace, platform::DownloadMode::Resume}) {
        const bool replace = mode == platform::DownloadMode::Replace;
        SCOPED_TRACE(replace ? "Replace" : "Resume");
        ScratchDir dir;
        const std::string target = (dir.path / "1.ru.mp4").string();
        {
            std::lock_guard lock(callsMutex);
            calls.clear();
        }
        std::optional<platform::HttpResponse> response;
        http.download({.url = server.url("/lumetta/1/video/"), .downloadMode = mode}, target,
                      {.onDone = [&](const platform::HttpResponse& r) {
                          record({"done", {}, {}});
                          response = r;
                      }});
        ASSERT_TRUE(pumpUntil(runtime, [&] { return response.has_value(); }, 2000));
        ASSERT_FALSE(response->isNetworkError) << response->errorMessage;
        ASSERT_EQ(readFile(target).size(), body.size());

        std::vector<Call> seen;
        {
            std::lock_guard lock(callsMutex);
            seen = calls;
        }
        const auto at = [&](auto match) {
            return std::find_if(seen.begin(), seen.end(), match) - seen.begin();
        };
        const auto done = at([](const Call& c) { return c.what == "done"; });
        // Replace writes a temporary and renames it over the target; Resume writes the target.
        const auto renamed = at([&](const Call& c) { return c.what == "rename" && c.to == target; });
        std::string written = target;
        if (replace) {
            ASSERT_LT(renamed, done) << "the temporary never took the target's name";
            written = seen[static_cast<std::size_t>(renamed)].path;
        }
        const auto synced = at([&](const Call& c) { return c.what == "sync" && c.path == written; });
        EXPECT_LT(synced, replace ? renamed : done) << written << " was not synced before it counted as whole";
    }
}

} // namespace
