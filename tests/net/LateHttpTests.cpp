// The desktop's HTTP client arrives after the first frame: requests made before wait, in order,
// and go out when it does; a waiting request can be cancelled; without a client every request
// ends as a network error. The client itself comes from the module beside the program.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "LocalServer.h"
#include "platform/Console.h"
#include "platform/headless/FakeHttp.h"
#include "platform/net/HttpModule.h"
#include "platform/net/LateHttp.h"

using platform::HttpResponse;
using platform::headless::FakeHttp;
using platform::net::LateHttp;

namespace {

// The fixture drives the late front on a clock that the tests advance by hand: requests go into
// `http`, a scripted client is attached when a test wants one, and frames bring the answers out.
// Callbacks append to a vector, so a test can check the order of the answers as well as their
// absence. The last test stands apart from the fixture: it opens the module's own client and talks
// to a local server, so it runs in real time.
class LateHttpTest : public ::testing::Test {
protected:
    // One frame of 1000/60 ms, with the scripted client's due answers first.
    void frame() {
        now += 1000.0 / 60;
        // `fake` is null until attachFake, and stays null where no client ever comes, yet frames
        // must run in both cases.
        if (fake) fake->deliverDue(now);
        runtime.frame(now);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Hands the late front a scripted client that answers every address with its path.
    void attachFake() {
        auto client = std::make_unique<FakeHttp>(runtime);
        // The 20 ms delay is longer than one frame of about 16.7 ms, so an answer takes more than
        // a single frame and there is time to cancel it.
        client->setHandler([](const platform::HttpRequest& r) {
            return std::optional<platform::headless::FakeAnswer>({.status = 200, .body = r.url, .delayMs = 20});
        });
        // The raw pointer is taken before the move, which leaves `client` empty. The front owns
        // the client from then on.
        fake = client.get();
        http.attach(std::move(client));
    }
    // The vector is held by reference and must outlive the requests. An error is stored as
    // "error", so an empty string means a good answer without a body.
    std::function<void(const HttpResponse&)> into(std::vector<std::string>& answers) {
        return [&answers](const HttpResponse& r) { answers.push_back(r.isNetworkError ? "error" : r.body); };
    }

    double now = 0;
    // Declared before `http`, which is built on it, and therefore destroyed after it.
    platform::Runtime runtime{{1280, 800}};
    LateHttp http{runtime};
    FakeHttp* fake = nullptr;
};

TEST_F(LateHttpTest, RequestsMadeBeforeTheClientGoOutInOrderWhenItComes) {
    std::vector<std::string> answers;
    http.request({.url = "http://a.test/1"}, into(answers));
    const std::string file = (std::filesystem::temp_directory_path() / ("lumetta-late-" + std::to_string(::getpid()))).string();
    http.download({.url = "http://a.test/2"}, file, {.onDone = into(answers)});
    http.request({.url = "http://a.test/3"}, into(answers));
    // Thirty frames are 500 ms, far beyond the scripted delay, so the silence comes from the
    // missing client and not from too little time.
    frames(30);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(http.inFlight(), 3);

    attachFake();
    // No frame runs between attaching and this check: the waiting requests must be handed over
    // within attach itself.
    ASSERT_EQ(fake->requests().size(), 3u);
    EXPECT_EQ(fake->requests()[0].request.url, "http://a.test/1");
    EXPECT_TRUE(fake->requests()[1].isDownload);
    EXPECT_EQ(fake->requests()[2].request.url, "http://a.test/3");
    http.request({.url = "http://a.test/4"}, into(answers));
    EXPECT_EQ(fake->requests().size(), 4u) << "once the client is there, a request goes straight to it";
    frames(10);
    // A download's body goes to its file.
    EXPECT_EQ(answers, (std::vector<std::string>{"http://a.test/1", "", "http://a.test/3", "http://a.test/4"}));
    EXPECT_EQ(http.inFlight(), 0);
    std::filesystem::remove(file);
}

TEST_F(LateHttpTest, AWaitingRequestCancelledIsNeverSentAndOneCancelledLaterNeverAnswers) {
    std::vector<std::string> answers;
    auto early = http.request({.url = "http://a.test/early"}, into(answers));
    auto later = http.request({.url = "http://a.test/later"}, into(answers));
    early->cancel();
    // The cancelled request leaves the count at once, before any client exists.
    EXPECT_EQ(http.inFlight(), 1);
    attachFake();
    ASSERT_EQ(fake->requests().size(), 1u);
    EXPECT_EQ(fake->requests()[0].request.url, "http://a.test/later");
    later->cancel(); // reaches the client's own transfer
    frames(10);
    EXPECT_TRUE(answers.empty());
    EXPECT_EQ(http.inFlight(), 0);
}

TEST_F(LateHttpTest, WithoutAClientEveryRequestEndsAsANetworkError) {
    std::vector<std::string> answers;
    http.request({.url = "http://a.test/1"}, into(answers));
    auto cancelled = http.request({.url = "http://a.test/2"}, into(answers));
    http.attach(nullptr);
    // Cancelled after the front learned that no client comes, but before the frame that delivers
    // the errors. That is why three requests give two answers.
    cancelled->cancel();
    http.request({.url = "http://a.test/3"}, into(answers));
    EXPECT_TRUE(answers.empty()) << "answers come in a frame, never inside the call";
    frame();
    EXPECT_EQ(answers, (std::vector<std::string>{"error", "error"}));
    EXPECT_EQ(http.inFlight(), 0);
}

TEST(HttpModule, TheClientModuleAnswersARealRequest) {
    LocalServer server;
    server.http.Get("/lumetta/", [](const httplib::Request&, httplib::Response& res) { res.set_content("[]", "application/json"); });
    ASSERT_TRUE(server.start());
    platform::Console console;
    console.setEcho(false);
    // The lines are kept so that a failure to open the module can show the last one in the
    // assertion's message.
    console.setKeepLines(true);
    platform::Runtime runtime{{1280, 800}};
    auto http = platform::net::openCurlHttp(runtime, {.console = &console});
    ASSERT_TRUE(http) << (console.lines().empty() ? "" : console.lines().back());
    std::optional<HttpResponse> response;
    http->request({.url = server.url("/lumetta/")}, [&](const HttpResponse& r) { response = r; });
    ASSERT_TRUE(pumpUntil(runtime, [&] { return response.has_value(); }));
    EXPECT_FALSE(response->isNetworkError) << response->errorMessage;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "[]");
}

} // namespace
