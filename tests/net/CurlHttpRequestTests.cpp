/*
 * Runs the client against a well-behaved HTTP server on the loopback address and checks what
 * reaches the caller: status, body, headers, address and the moment of delivery. The fixture
 * registers its routes, starts the server and then lets each test issue requests. Handlers run on
 * the server's threads, while results are handed over as the test pumps frames of the runtime, so
 * a test that stops pumping can observe an answer that is finished but not delivered. The flags
 * and strings of the fixture carry what the handlers saw back to the test.
 */
#include <atomic>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "LocalServer.h"
#include "platform/net/CurlHttp.h"

using platform::HttpResponse;

namespace {

class CurlHttpRequest : public ::testing::Test {
protected:
    // The routes are registered before the server starts, so no request can meet a half-filled
    // table.
    void SetUp() override {
        server.http.Get("/catalogue", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"([{"pk": 1}])", "application/json");
        });
        server.http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        server.http.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/catalogue"); });
        // The two flags bracket the 100 ms of work: started lets a test act while the answer is
        // pending, and served tells it that the handler is done. They are atomic because the test
        // polls them from another thread.
        server.http.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            started = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            res.set_content("late", "text/plain");
            served = true;
        });
        // The received values are plain strings, so a test should read them after its answer has
        // arrived, when this handler has finished writing them.
        server.http.Post("/analytics/", [this](const httplib::Request& req, httplib::Response& res) {
            receivedBody = req.body;
            receivedKey = req.get_header_value("X-ZUMO-APPLICATION");
            receivedType = req.get_header_value("Content-Type");
            res.status = 201;
            res.set_header("X-Answer", "kept");
            res.set_content("created", "text/plain");
        });
        ASSERT_TRUE(server.start());
    }

    // Starts a request and pumps frames until its callback has stored the answer. The result is
    // empty when none came, so callers assert on it before they dereference it. The check is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    std::optional<HttpResponse> get(const std::string& url) {
        std::optional<HttpResponse> result;
        http.request({.url = url}, [&](const HttpResponse& r) { result = r; });
        EXPECT_TRUE(pumpUntil(runtime, [&] { return result.has_value(); }));
        return result;
    }

    LocalServer server;
    platform::Runtime runtime{{1280, 800}};
    platform::net::CurlHttp http{runtime};
    std::atomic<bool> started{false}, served{false};
    std::string receivedBody, receivedKey, receivedType;
};

TEST_F(CurlHttpRequest, AnswersCarryTheirStatusAndBodyAndAreNoNetworkErrors) {
    struct Case {
        const char* path;
        int status;
        const char* body;
    };
    const Case cases[] = {
        {"/catalogue", 200, R"([{"pk": 1}])"},
        {"/missing", 404, "not here"},
        {"/moved", 200, R"([{"pk": 1}])"}, // the redirect is followed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto response = get(server.url(c.path));
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->isNetworkError);
        EXPECT_EQ(response->status, c.status);
        EXPECT_EQ(response->body, c.body);
        // The address reported is the one asked for: after the redirect from /moved the body is
        // the catalogue's, but url still ends in /moved.
        EXPECT_EQ(response->url, server.url(c.path));
    }
}

TEST_F(CurlHttpRequest, ConnectionRefusedIsANetworkErrorWithoutStatus) {
    // The request goes to a port where nothing listens, so the connection is refused and no status
    // line can exist.
    const auto response = get("http://127.0.0.1:" + std::to_string(closedLocalPort()) + "/catalogue");
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->isNetworkError);
    EXPECT_EQ(response->status, 0);
    EXPECT_FALSE(response->errorMessage.empty());
}

TEST_F(CurlHttpRequest, PostSendsHeadersAndBodyAndReturnsTheAnswersHeaders) {
    std::optional<HttpResponse> result;
    http.request({.method = "POST",
                  .url = server.url("/analytics/"),
                  .headers = {{"Content-Type", "application/json"}, {"X-ZUMO-APPLICATION", "app-key"}},
                  .body = R"({"event":"Просмотр: 7"})"},
                 [&](const HttpResponse& r) { result = r; });
    ASSERT_TRUE(pumpUntil(runtime, [&] { return result.has_value(); }));
    EXPECT_EQ(result->status, 201);
    EXPECT_EQ(result->body, "created");
    EXPECT_EQ(receivedBody, R"({"event":"Просмотр: 7"})");
    EXPECT_EQ(receivedKey, "app-key");
    EXPECT_EQ(receivedType, "application/json");
    bool sawAnswerHeader = false;
    // The answer also carries headers that the server adds itself, so the loop accumulates a match
    // instead of expecting a position or a count.
    for (const auto& [name, value] : result->headers) sawAnswerHeader |= name == "X-Answer" && value == "kept";
    EXPECT_TRUE(sawAnswerHeader);
}

TEST_F(CurlHttpRequest, ResultsArriveOnlyWhileTheRuntimeRunsFrames) {
    bool delivered = false;
    http.request({.url = server.url("/slow")}, [&](const HttpResponse&) { delivered = true; });
    // The request counts as in flight as soon as it is issued, before a single frame has run.
    EXPECT_EQ(http.inFlight(), 1);
    // The answer has come back over the socket, yet without a frame nothing reaches the app.
    for (int i = 0; i < 400 && !served; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // The wait above sleeps instead of pumping, for at most 400 times 5 ms, because a frame would
    // deliver the result and spoil the check.
    ASSERT_TRUE(served);
    // The flag is set inside the handler, before the server writes the answer out, so this pause
    // leaves time for the bytes to cross the socket.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(pumpUntil(runtime, [&] { return delivered; }));
    EXPECT_EQ(http.inFlight(), 0);
}

TEST_F(CurlHttpRequest, CancelledRequestNeverCallsBack) {
    bool delivered = false;
    auto transfer = http.request({.url = server.url("/slow")}, [&](const HttpResponse&) { delivered = true; });
    // Cancelled while the server is still answering.
    ASSERT_TRUE(pumpUntil(runtime, [&] { return started.load(); }));
    transfer->cancel();
    // Cancelling takes effect at once: the count drops without another frame.
    EXPECT_EQ(http.inFlight(), 0);
    pumpUntil(runtime, [&] { return served.load(); });
    // The condition is never true, so this pumps to its limit and gives a late callback the chance
    // to show itself.
    pumpUntil(runtime, [] { return false; }, 20);
    EXPECT_FALSE(delivered);
}

TEST_F(CurlHttpRequest, DestroyingTheClientWithATransferUnderwayIsSafe) {
    bool delivered = false;
    {
        // The client is destroyed at the end of this block with its request just issued, while the
        // runtime lives on and is pumped afterwards.
        platform::net::CurlHttp shortLived(runtime);
        shortLived.request({.url = server.url("/slow")}, [&](const HttpResponse&) { delivered = true; });
    }
    pumpUntil(runtime, [] { return false; }, 20);
    EXPECT_FALSE(delivered);
}

} // namespace
