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
    headless::FakeHttp& http = backend.fakeHttp();
    std::string file(const char* name) { return backend.files().path(name, BaseDir::Documents); }
};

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
    for (const auto& c : cases)
        if (std::string(c.url) != "http://127.0.0.1/unscripted") http.answer(c.url, c.answer);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        std::optional<HttpResponse> got;
        http.request({.url = c.url}, [&](const HttpResponse& r) { got = r; });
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
        if (r.url.rfind("http://127.0.0.1/analytics/", 0) == 0) return FakeAnswer{.status = 201};
        return std::nullopt;
    });
    int status = -1;
    http.request({.method = "POST", .url = "http://127.0.0.1/analytics/?id=5", .body = "{}"},
                 [&](const HttpResponse& r) { status = r.status; });
    backend.frame();
    EXPECT_EQ(status, 201);
    ASSERT_EQ(http.requestsTo("http://127.0.0.1/analytics/").size(), 1u);
    const auto& recorded = http.requests().back();
    EXPECT_EQ(recorded.request.method, "POST");
    EXPECT_EQ(recorded.request.body, "{}");
    EXPECT_FALSE(recorded.isDownload);
}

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
    EXPECT_FALSE(std::filesystem::exists(file("ep1.ru.mp4")));

    backend.advance(200);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200);
    EXPECT_TRUE(done->body.empty());
    EXPECT_EQ(progress.back().bytesTransferred, 1000);
    EXPECT_EQ(readFile(file("ep1.ru.mp4")), std::string(1000, 'v'));
    EXPECT_TRUE(http.requests().back().isDownload);
}

TEST_F(FakeHttpTest, NetworkErrorLeavesAnEarlierFileAlone) {
    std::ofstream(file("ep1.ru.thumbnail.png")) << "old";
    http.answer("http://127.0.0.1/lumetta/1/thumbnail", {.networkError = true});
    bool networkError = false;
    http.download({.url = "http://127.0.0.1/lumetta/1/thumbnail"}, file("ep1.ru.thumbnail.png"),
                  {.onDone = [&](const HttpResponse& r) { networkError = r.isNetworkError; }});
    backend.frame();
    EXPECT_TRUE(networkError);
    EXPECT_EQ(readFile(file("ep1.ru.thumbnail.png")), "old");
}

TEST_F(FakeHttpTest, AnErrorStatusStillWritesTheBody) {
    http.answer("http://127.0.0.1/lumetta/9/screenshot", {.status = 404, .body = "Not found"});
    int status = 0;
    http.download({.url = "http://127.0.0.1/lumetta/9/screenshot"}, file("shot.png"),
                  {.onDone = [&](const HttpResponse& r) { status = r.status; }});
    backend.frame();
    EXPECT_EQ(status, 404);
    EXPECT_EQ(readFile(file("shot.png")), "Not found");
}
