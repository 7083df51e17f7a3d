// What the client's tests share: a scratch folder per test, reading files whole, and running a
// download to its end on the runtime's frames.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LocalServer.h"
#include "platform/Http.h"

namespace nettest {

namespace fs = std::filesystem;

// These helpers prepare and inspect files and run one transfer from call to result. The run
// functions start it with callbacks that fill a local, then pump frames until the result is there.
// A timeout is recorded as a test failure but the function still returns, so the response may be
// empty and callers must check it first. A file that can't be opened reads as an empty string,
// just like an empty file.
inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const fs::path& path, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the function returns. Existing content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// A fresh folder named after the running test, removed when the holder goes.
struct ScratchDir {
    ScratchDir() {
        // The process id keeps parallel runs apart. Two holders alive in one test would share a
        // folder, and a holder needs a running test to take its name from.
        path = fs::temp_directory_path() / ("lumetta-net-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() { fs::remove_all(path); }
    std::vector<std::string> names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
        // Directory iteration has no set order; sorting lets a test compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path path;
};

struct DownloadOutcome {
    std::optional<platform::HttpResponse> response;
    std::vector<platform::DownloadProgress> progress;
};

inline DownloadOutcome runDownload(platform::Http& http, platform::Runtime& runtime, platform::HttpRequest request,
                                   const fs::path& target, int maxFrames = 1000) {
    DownloadOutcome outcome;
    http.download(request, target.string(),
                  {.onProgress = [&](const platform::DownloadProgress& p) { outcome.progress.push_back(p); },
                   .onDone = [&](const platform::HttpResponse& r) { outcome.response = r; }});
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(pumpUntil(runtime, [&] { return outcome.response.has_value(); }, maxFrames));
    return outcome;
}

inline std::optional<platform::HttpResponse> runRequest(platform::Http& http, platform::Runtime& runtime,
                                                        platform::HttpRequest request, int maxFrames = 1000) {
    std::optional<platform::HttpResponse> response;
    http.request(request, [&](const platform::HttpResponse& r) { response = r; });
    EXPECT_TRUE(pumpUntil(runtime, [&] { return response.has_value(); }, maxFrames));
    return response;
}

} // namespace nettest
