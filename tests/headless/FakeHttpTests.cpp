// The scripted HTTP client delivers on the virtual clock and keeps network errors apart from
// statuses, as the app's catalogue, probe and downloads need.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "platform/headless/HeadlessBackend.h"

using namespace platform;
using platform::headless::FakeAnswer;
using platform::headless::HeadlessBackend;

namespace {

// Gives the file's exact bytes, since binary mode keeps the stream from translating them. A file
// that cannot be opened yields an empty string, just like an empty file, so tests that expect no
// file ask std::filesystem::exists instead.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class FakeHttpTest : public testing::Test {
protected:
    HeadlessBackend backend;
    // Refers into the backend, so it must stay declared after it: members are built in declaration
    // order. Requests made here and through backend.platform().http end up in the same client,
    // which is why inFlight() counts both.
    headless::FakeHttp& http = backend.fakeHttp();
    std::string file(const char* name) { return backend.files().path(name, BaseDir::Documents); }
};

// Checks both sides of the due time: nothing at 299 ms, the answer at 299 + 1 = 300 ms. The
// request counts as in flight until its callback has run.
TEST_F(FakeHttpTest, AnswerArrivesAtItsScriptedVirtualTime) {
    http.answer("http://127.0.0.1/lumetta/", {.status = 200, .body = "[]", .delayMs = 300});
    std::optional<HttpResponse> got;
    backend.platform().http.request({.url = "http://127.0.0.1/lumetta/"}, [&](const HttpResponse& r) { got = r; });
    EXPECT_EQ(http.inFlight(), 1);
    backend.advance(299);
    EXPECT_FALSE(got);
    backend.advance(1);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, "[]");
    EXPECT_EQ(got->url, "http://127.0.0.1/lumetta/");
    EXPECT_EQ(http.inFlight(), 0);
}

// A 404 is still an answer, with its status and no error flag. A failed connection has status 0,
// the flag and a message, and an address that nobody scripted fails the same way instead of
// hanging.
TEST_F(FakeHttpTest, NetworkErrorIsToldApartFromStatuses) {
    struct Case {
        const char* url;
        FakeAnswer answer;
        bool networkError;
        int status;
    };
    const Case cases[] = {
        {"http://127.0.0.1/ok", {.status = 200, .body = "x"}, false, 200},
        {"http://127.0.0.1/missing", {.status = 404, .body = "no"}, false, 404},
        {"http://127.0.0.1/down", {.networkError = true}, true, 0},
        {"http://127.0.0.1/unscripted", {}, true, 0},
    };
    // The unscripted address is left out on purpose. Passing its empty FakeAnswer to answer()
    // would script it, and the case would no longer show what happens without a script.
    for (const auto& c : cases)
        if (std::string(c.url) != "http://127.0.0.1/unscripted") http.answer(c.url, c.answer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<HttpResponse> got;
        http.request({.url = c.url}, [&](const HttpResponse& r) { got = r; });
        // None of these answers has a delay, so a single frame is enough to deliver them.
        backend.frame();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->isNetworkError, c.networkError);
        EXPECT_EQ(got->status, c.status);
        if (c.networkError) {
            EXPECT_FALSE(got->errorMessage.empty());
        }
    }
}

TEST_F(FakeHttpTest, HandlerAnswersWhatNoExactScriptCovers) {
    http.setHandler([](const HttpRequest& r) -> std::optional<FakeAnswer> {
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        // Returning nullopt instead of an answer declines the request.
        if (r.url.rfind("http://127.0.0.1/analytics/", 0) == 0) return FakeAnswer{.status = 201};
        return std::nullopt;
    });
    int status = -1;
    http.request({.method = "POST", .url = "http://127.0.0.1/analytics/?id=5", .body = "{}"},
                 [&](const HttpResponse& r) { status = r.status; });
    backend.frame();
    EXPECT_EQ(status, 201);
    // The lookup finds the request although it was sent with "?id=5" after this address, so the
    // query need not be spelled out here.
    ASSERT_EQ(http.requestsTo("http://127.0.0.1/analytics/").size(), 1u);
    const auto& recorded = http.requests().back();
    EXPECT_EQ(recorded.request.method, "POST");
    EXPECT_EQ(recorded.request.body, "{}");
    EXPECT_FALSE(recorded.isDownload);
}

// Cancelling halfway, at 50 of 100 ms, takes the request out of flight at once. The clock then
// runs on to 250 ms, well past the due time, to show that no late callback comes.
TEST_F(FakeHttpTest, CancelledRequestNeverCallsBack) {
    http.answer("http://127.0.0.1/slow", {.status = 200, .delayMs = 100});
    bool called = false;
    auto transfer = http.request({.url = "http://127.0.0.1/slow"}, [&](const HttpResponse&) { called = true; });
    backend.advance(50);
    transfer->cancel();
    EXPECT_EQ(http.inFlight(), 0);
    backend.advance(200);
    EXPECT_FALSE(called);
}

TEST_F(FakeHttpTest, DownloadReportsProgressThenWritesTheFile) {
    // 1000 bytes in 4 steps over 400 ms make 250 bytes every 100 ms, so the test can stop at 200
    // ms with exactly half of them transferred.
    http.answer("http://127.0.0.1/lumetta/1/video/", {.status = 200, .body = std::string(1000, 'v'), .delayMs = 400,
                                                      .progressSteps = 4});
    std::vector<DownloadProgress> progress;
    std::optional<HttpResponse> done;
    http.download({.url = "http://127.0.0.1/lumetta/1/video/"}, file("ep1.ru.mp4"),
                  {.onProgress = [&](const DownloadProgress& p) { progress.push_back(p); },
                   .onDone = [&](const HttpResponse& r) { done = r; }});
    backend.advance(200);
    ASSERT_EQ(progress.size(), 3u); // began, 250, 500
    EXPECT_EQ(progress[0].phase, DownloadProgress::Phase::Began);
    EXPECT_EQ(progress[0].bytesExpected, 1000);
    EXPECT_EQ(progress[2].bytesTransferred, 500);
    EXPECT_FALSE(done);
    // Nothing may appear under the final name while the transfer runs, or the app could take half
    // a video for a whole one.
    EXPECT_FALSE(std::filesystem::exists(file("ep1.ru.mp4")));

    backend.advance(200);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200);
    // A download's bytes go to the file and are not repeated in the response.
    EXPECT_TRUE(done->body.empty());
    EXPECT_EQ(progress.back().bytesTransferred, 1000);
    EXPECT_EQ(readFile(file("ep1.ru.mp4")), std::string(1000, 'v'));
    EXPECT_TRUE(http.requests().back().isDownload);
}

TEST_F(FakeHttpTest, NetworkErrorLeavesAnEarlierFileAlone) {
    // The temporary stream closes at the end of this statement, so "old" is on disk before the
    // download starts.
    std::ofstream(file("ep1.ru.thumbnail.png")) << "old";
    http.answer("http://127.0.0.1/lumetta/1/thumbnail", {.networkError = true});
    bool networkError = false;
    http.download({.url = "http://127.0.0.1/lumetta/1/thumbnail"}, file("ep1.ru.thumbnail.png"),
                  {.onDone = [&](const HttpResponse& r) { networkError = r.isNetworkError; }});
    backend.frame();
    EXPECT_TRUE(networkError);
    EXPECT_EQ(readFile(file("ep1.ru.thumbnail.png")), "old");
}

// What each kind of answer does to a download's file, in both modes, and the sizes reported.
TEST_F(FakeHttpTest, DownloadModesTreatTheFileAsTheClientContractSays) {
    // Each digit equals its offset, so the expected contents show which bytes were kept or added.
    // "abcd" is no prefix of it, which tells a fresh start from an append.
    const std::string whole = "0123456789";
    struct Case {
        const char* name;
        std::optional<std::string> before; // the file before the download
        DownloadMode mode;
        FakeAnswer answer;
        // 0 sets no ceiling: the cases that pass it still receive all ten bytes.
        std::int64_t maxBodyBytes;
        const char* rangeSent;             // "" when no Range header goes out
        bool networkError;
        int status;
        std::optional<std::string> after;  // none: no file
        // The size of the whole file, not of the part still to come: resuming after 4 of 10 bytes
        // still expects 10. It is -1 when the answer announces no size or is an error status such
        // as 404 or 416.
        std::int64_t bytesExpected;
        // What the download has in the file at the end. A failed Replace reports 0 even though the
        // old file is still there, while a failed Resume reports the part it kept.
        std::int64_t fileBytes;
    };
    // Replace is all or nothing: anything but a complete body leaves the earlier file as it was.
    // Resume keeps what it has: with "01" on disk and a cut after 3 bytes, it asks for "bytes=2-",
    // appends "234" and ends with the 5 bytes "01234". The cut counts the bytes of this transfer,
    // not those already on disk.
    const Case cases[] = {
        {"replace whole", "old", DownloadMode::Replace, {.body = whole}, 0, "", false, 200, whole, 10, 10},
        {"replace 404 keeps the old file", "old", DownloadMode::Replace, {.status = 404, .body = "Not found"}, 0, "",
         false, 404, "old", -1, 0},
        {"replace cut keeps the old file", "old", DownloadMode::Replace, {.body = whole, .cutAfterBytes = 4}, 0, "",
         true, 0, "old", 10, 0},
        {"replace too long", std::nullopt, DownloadMode::Replace, {.body = whole}, 5, "", true, 0, std::nullopt, 10, 0},
        {"resume from nothing", std::nullopt, DownloadMode::Resume, {.body = whole}, 0, "", false, 200, whole, 10, 10},
        {"resume appends the rest", "0123", DownloadMode::Resume, {.body = whole}, 0, "bytes=4-", false, 206, whole, 10,
         10},
        {"resume refused starts over", "abcd", DownloadMode::Resume, {.body = whole, .acceptRanges = false}, 0,
         "bytes=4-", false, 200, whole, 10, 10},
        {"resume cut keeps what came", "01", DownloadMode::Resume, {.body = whole, .cutAfterBytes = 3}, 0, "bytes=2-",
         true, 0, "01234", 10, 5},
        {"resume 404 keeps the part", "01", DownloadMode::Resume, {.status = 404, .body = "Not found"}, 0, "bytes=2-",
         false, 404, "01", -1, 2},
        {"resume of a part as long as the file", whole, DownloadMode::Resume, {.body = whole}, 0, "bytes=10-", false,
         416, whole, -1, 10},
        {"resume without a size", std::nullopt, DownloadMode::Resume, {.body = whole, .announcedSize = -1}, 0, "", false,
         200, whole, -1, 10},
        {"resume over the ceiling keeps the allowed bytes", std::nullopt, DownloadMode::Resume, {.body = whole}, 6, "",
         true, 0, "012345", 10, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file("case.ru.mp4");
        // All cases share one path, so the file left by the previous case has to go before this
        // one sets up its own.
        std::filesystem::remove(path);
        if (c.before) std::ofstream(path, std::ios::binary) << *c.before;
        // Scripting the same address again replaces the previous case's answer.
        http.answer("http://127.0.0.1/v", c.answer);
        std::optional<HttpResponse> done;
        http.download({.url = "http://127.0.0.1/v", .maxBodyBytes = c.maxBodyBytes, .downloadMode = c.mode}, path,
                      {.onDone = [&](const HttpResponse& r) { done = r; }});
        backend.frame();
        ASSERT_TRUE(done);
        EXPECT_EQ(done->isNetworkError, c.networkError);
        EXPECT_EQ(done->status, c.status);
        EXPECT_EQ(done->bytesExpected, c.bytesExpected);
        EXPECT_EQ(done->fileBytes, c.fileBytes);
        if (c.after) {
            EXPECT_EQ(readFile(path), *c.after);
        } else {
            EXPECT_FALSE(std::filesystem::exists(path));
        }
        // Stays empty when no Range header was sent, which matches the "" in the table.
        std::string range;
        for (const auto& [key, value] : http.requests().back().request.headers)
            if (key == "Range") range = value;
        EXPECT_EQ(range, c.rangeSent);
    }
}

// With 600 of 1000 bytes on disk, 400 remain, or 200 in each of 2 steps. Progress therefore begins
// at 600 and goes on to 800 and 1000, so a progress bar does not jump back when a download
// resumes.
TEST_F(FakeHttpTest, ResumedDownloadCountsProgressOverTheWholeFile) {
    std::ofstream(file("ep.ru.mp4"), std::ios::binary) << std::string(600, 'a');
    http.answer("http://127.0.0.1/v", {.body = std::string(1000, 'v'), .delayMs = 200, .progressSteps = 2});
    std::vector<DownloadProgress> progress;
    http.download({.url = "http://127.0.0.1/v", .downloadMode = DownloadMode::Resume}, file("ep.ru.mp4"),
                  {.onProgress = [&](const DownloadProgress& p) { progress.push_back(p); }, .onDone = {}});
    backend.advance(250);
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress[0].bytesTransferred, 600);
    EXPECT_EQ(progress[1].bytesTransferred, 800);
    EXPECT_EQ(progress[2].bytesTransferred, 1000);
    for (const auto& p : progress) EXPECT_EQ(p.bytesExpected, 1000);
}

// One byte over the limit, 100 against 99, fails the whole request. Unlike a resumed download, it
// hands over none of the bytes that fitted.
TEST_F(FakeHttpTest, RequestBodyOverTheCeilingIsANetworkError) {
    http.answer("http://127.0.0.1/list", {.body = std::string(100, 'x')});
    std::optional<HttpResponse> got;
    http.request({.url = "http://127.0.0.1/list", .maxBodyBytes = 99}, [&](const HttpResponse& r) { got = r; });
    backend.frame();
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->isNetworkError);
    EXPECT_TRUE(got->body.empty());
}
