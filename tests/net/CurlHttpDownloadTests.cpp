/*
 * Checks how the curl client downloads to a file, against an HTTP server inside the test process.
 * The fixture makes a scratch folder and registers routes that serve the same film whole, without
 * a size, slowly or cut off, besides two error pages. A test starts a transfer and pumps the
 * runtime until the completion callback comes, then compares the answer, the progress reports and
 * the folder. The rule behind most checks is that the target changes only after a complete,
 * successful transfer and that no temporary file stays beside it.
 */
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LocalServer.h"
#include "platform/net/CurlHttp.h"

namespace fs = std::filesystem;
using platform::DownloadProgress;
using platform::HttpResponse;

namespace {

// Size of one write by the server; 4096 times 256 gives 1048576 bytes.
constexpr std::size_t kChunk = 4096;
constexpr std::size_t kChunks = 256; // one megabyte

// The alphabet's 26 letters do not divide 4096 evenly: the second chunk starts with 'o', 14
// letters on. Two neighbouring chunks swapped would therefore show in a comparison.
std::string film() {
    std::string data;
    for (std::size_t i = 0; i < kChunk * kChunks; ++i) data.push_back(static_cast<char>('a' + i % 26));
    return data;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests look
// at the folder's names as well.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class CurlHttpDownload : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep tests that run at the same time out of each other's
        // folder.
        dir = fs::temp_directory_path() / ("lumetta-net-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same id may have left, which would upset the checks
        // of the folder's content.
        fs::remove_all(dir);
        fs::create_directories(dir);

        // The film in many small chunks, so the client sees many writes to throttle.
        server.http.Get("/video/1", [this](const httplib::Request&, httplib::Response& res) {
            // The server calls the provider again with a growing offset until the stated size is
            // delivered. Giving the size up front is what produces a Content-Length.
            res.set_content_provider(body.size(), "video/mp4", [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                sink.write(body.data() + offset, std::min(kChunk, body.size() - offset));
                return true;
            });
        });
        server.http.Get("/video/chunked", [this](const httplib::Request&, httplib::Response& res) {
            // With no size given, the client can learn the end only from the stream itself: done()
            // marks it once the offset reaches the film's length.
            res.set_chunked_content_provider("video/mp4", [this](std::size_t offset, httplib::DataSink& sink) {
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                sink.write(body.data() + offset, std::min(kChunk, body.size() - offset));
                return true;
            });
        });
        server.http.Get("/video/404", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            // The error pages have a body on purpose, so a client that wrote it to the target
            // would be caught.
            res.set_content("<h1>Not Found</h1>", "text/html");
        });
        server.http.Get("/video/500", [](const httplib::Request&, httplib::Response& res) {
            res.status = 500;
            res.set_content("<h1>Internal Server Error</h1>", "text/html");
        });
        // A trickle, so a cancel lands while the film is still arriving.
        server.http.Get("/video/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(body.size(), "video/mp4", [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // At 10 ms a chunk the 256 chunks need over two and a half seconds, which leaves
                // time to cancel.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                return sink.write(body.data() + offset, std::min(kChunk, body.size() - offset));
            });
        });
        // Promises the whole film, sends a quarter, then hangs up.
        server.http.Get("/video/cut", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(body.size(), "video/mp4", [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // A quarter is 262144 bytes, or 64 chunks. Returning false there ends the answer
                // short of its promised length. The write below can use a full chunk, since
                // offsets under a quarter have at least that much film left.
                if (offset >= body.size() / 4) return false;
                sink.write(body.data() + offset, kChunk);
                return true;
            });
        });
        ASSERT_TRUE(server.start());
    }
    void TearDown() override { fs::remove_all(dir); }

    // An empty response means that onDone was not called before the pumping gave up.
    struct Outcome {
        std::optional<HttpResponse> response;
        std::vector<DownloadProgress> progress;
    };

    // Turns the callbacks into a plain result by pumping the runtime until onDone has come. The
    // returned handle is dropped, so a transfer must go on without its caller holding it. A
    // timeout is reported here but still returns, which is why the tests assert the response
    // before they read it.
    Outcome download(const std::string& path, const fs::path& target) {
        Outcome outcome;
        http.download({.url = server.url(path)}, target.string(),
                      {.onProgress = [&](const DownloadProgress& p) { outcome.progress.push_back(p); },
                       .onDone = [&](const HttpResponse& r) { outcome.response = r; }});
        EXPECT_TRUE(pumpUntil(runtime, [&] { return outcome.response.has_value(); }));
        return outcome;
    }

    // Only the target itself, no temporary left beside it.
    std::vector<std::string> filesInDir() const {
        std::vector<std::string> names;
        // The order of a directory listing is unspecified; the tests compare against a single
        // name, where it does not matter.
        for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
        return names;
    }

    // Declared before the server, whose handlers read it, so it is destroyed after the server. The
    // client comes last because it is built on the runtime.
    const std::string body = film();
    fs::path dir;
    LocalServer server;
    platform::Runtime runtime{{1280, 800}};
    platform::net::CurlHttp http{runtime};
};

TEST_F(CurlHttpDownload, WritesTheFileAndReportsBeganThenThrottledProgressToTheEnd) {
    struct Case {
        const char* path;
        std::int64_t expected; // what Began announces
    };
    const Case cases[] = {
        {"/video/1", static_cast<std::int64_t>(kChunk * kChunks)}, // Content-Length
        {"/video/chunked", -1},                                     // no size given
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const fs::path target = dir / "1.ru.mp4";
        // Both rounds use one target, so without this the second could pass on the first one's
        // file.
        fs::remove(target);
        const auto outcome = download(c.path, target);
        ASSERT_TRUE(outcome.response);
        EXPECT_FALSE(outcome.response->isNetworkError);
        EXPECT_EQ(outcome.response->status, 200);
        // The bytes go to the file and are not kept in memory as well.
        EXPECT_TRUE(outcome.response->body.empty());
        EXPECT_TRUE(readFile(target) == body) << "the file differs from the film served";
        EXPECT_EQ(filesInDir(), std::vector<std::string>{"1.ru.mp4"});

        // At least the Began report and one Progress report, which the checks of the first and
        // later entries need.
        ASSERT_GE(outcome.progress.size(), 2u);
        EXPECT_EQ(outcome.progress.front().phase, DownloadProgress::Phase::Began);
        EXPECT_EQ(outcome.progress.front().bytesExpected, c.expected);
        std::int64_t last = 0;
        for (std::size_t i = 1; i < outcome.progress.size(); ++i) {
            EXPECT_EQ(outcome.progress[i].phase, DownloadProgress::Phase::Progress);
            EXPECT_GE(outcome.progress[i].bytesTransferred, last);
            last = outcome.progress[i].bytesTransferred;
        }
        // Throttling may drop reports on the way, but not the last one: it must reach 1048576 even
        // where no size was announced.
        EXPECT_EQ(last, static_cast<std::int64_t>(body.size()));
        // Throttled: far fewer reports than the chunks that arrived.
        EXPECT_LT(outcome.progress.size(), kChunks / 4);
    }
}

TEST_F(CurlHttpDownload, AnErrorStatusReportsTheStatusAndNeverReplacesTheTarget) {
    struct Case {
        const char* path;
        int status;
    };
    for (const Case& c : {Case{"/video/404", 404}, Case{"/video/500", 500}}) {
        SCOPED_TRACE(c.path);
        const fs::path target = dir / "1.jpg";
        // The temporary stream is closed at the end of this statement, so the old content is on
        // disk before the download starts.
        std::ofstream(target) << "the picture of yesterday";
        const auto outcome = download(c.path, target);
        ASSERT_TRUE(outcome.response);
        // A 404 or 500 is still an answer, so a caller has to look at the status and not only at
        // isNetworkError.
        EXPECT_FALSE(outcome.response->isNetworkError);
        EXPECT_EQ(outcome.response->status, c.status);
        EXPECT_EQ(outcome.response->fileBytes, 0);
        EXPECT_TRUE(outcome.progress.empty()) << "an error page is no download that began";
        EXPECT_EQ(readFile(target), "the picture of yesterday");
        EXPECT_EQ(filesInDir(), std::vector<std::string>{"1.jpg"});
    }
}

TEST_F(CurlHttpDownload, AFailedCommitLeavesNoTemporaryBehind) {
    // The target's name is taken by a folder, so the final rename fails.
    const fs::path target = dir / "1.ru.mp4";
    // The inner folder keeps the target from being empty, so it cannot simply be replaced, and
    // shows afterwards that nothing in it was touched.
    fs::create_directories(target / "inside");
    const auto outcome = download("/video/1", target);
    ASSERT_TRUE(outcome.response);
    EXPECT_TRUE(outcome.response->isNetworkError);
    EXPECT_FALSE(outcome.response->errorMessage.empty());
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"1.ru.mp4"});
}

TEST_F(CurlHttpDownload, ACutOffTransferLeavesTheEarlierFileUntouched) {
    const fs::path target = dir / "1.ru.mp4";
    std::ofstream(target) << "the film downloaded yesterday";
    const auto outcome = download("/video/cut", target);
    ASSERT_TRUE(outcome.response);
    EXPECT_TRUE(outcome.response->isNetworkError);
    // The server had begun to answer, yet a transfer that breaks off reports 0, so its status
    // cannot be taken for a success.
    EXPECT_EQ(outcome.response->status, 0);
    EXPECT_FALSE(outcome.response->errorMessage.empty());
    EXPECT_EQ(readFile(target), "the film downloaded yesterday");
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"1.ru.mp4"});
}

// The client does not create missing folders, and the failure comes without even a Began report.
TEST_F(CurlHttpDownload, ATargetInAMissingFolderFailsWithoutAnAnswer) {
    const auto outcome = download("/video/1", dir / "no-such-folder" / "1.ru.mp4");
    ASSERT_TRUE(outcome.response);
    EXPECT_TRUE(outcome.response->isNetworkError);
    EXPECT_TRUE(outcome.progress.empty());
}

TEST_F(CurlHttpDownload, CancelledDownloadStopsCallingBackAndKeepsTheTarget) {
    const fs::path target = dir / "1.ru.mp4";
    std::ofstream(target) << "old";
    bool done = false;
    bool began = false;
    int progressAfterCancel = 0;
    bool cancelled = false;
    platform::HttpTransferPtr transfer;
    // The callback uses the handle assigned here, so it relies on download() returning before the
    // first report is made. Reports come while the runtime is pumped below.
    transfer = http.download({.url = server.url("/video/slow")}, target.string(),
                             {.onProgress = [&](const DownloadProgress&) {
                                  // Tested before the flag is set, so the report that does the
                                  // cancelling is not counted, but a later one would be.
                                  if (cancelled) ++progressAfterCancel;
                                  began = true;
                                  transfer->cancel();
                                  cancelled = true;
                              },
                              .onDone = [&](const HttpResponse&) { done = true; }});
    ASSERT_TRUE(pumpUntil(runtime, [&] { return began; }));
    // The cancelled transfer must leave the count at once, without further pumping.
    EXPECT_EQ(http.inFlight(), 0);
    // The condition is never true, so this pumps up to its limit and gives a late callback the
    // chance to show itself.
    pumpUntil(runtime, [] { return false; }, 40);
    EXPECT_FALSE(done);
    EXPECT_EQ(progressAfterCancel, 0);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(filesInDir(), std::vector<std::string>{"1.ru.mp4"});
}

} // namespace
