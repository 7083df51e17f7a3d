// What a caller sees across hops and callbacks: the answer of a redirect chain is its last hop,
// headers reach the server as given, and a completion callback may start the next transfer.
#include <string>

#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "ScriptedServer.h"
#include "platform/net/CurlHttp.h"

using namespace nettest;

namespace {

// The 3000 is repeated in servePicture's Content-Length and in the tests' expected sizes; change
// them together.
std::string picture() { return std::string(3000, 'p'); }

// "/old" answers a redirect with headers and a body of its own; "/new" the picture.
void servePicture(const ScriptedServer::Request& r, ScriptedServer::Connection& c) {
    if (r.path == "/old") {
        // The hop has its own marker header and an 11-byte body, so anything that leaks from it
        // into the final answer shows up.
        c.send("HTTP/1.1 301 Moved Permanently\r\nLocation: /new\r\nX-Hop: first\r\nContent-Length: 11\r\n\r\nmoved there");
    } else {
        c.send("HTTP/1.1 200 OK\r\nX-Hop: last\r\nContent-Length: 3000\r\n\r\n" + picture());
    }
}

// Values in the order they came: a client that mixed the hops would give "first" and "last", not
// "last" alone.
std::vector<std::string> hopHeaders(const platform::HttpHeaders& headers) {
    std::vector<std::string> values;
    for (const auto& [name, value] : headers)
        if (name == "X-Hop") values.push_back(value);
    return values;
}

// The client is built on the runtime, so the runtime is declared first and destroyed last.
class CurlHttpChain : public ::testing::Test {
protected:
    platform::Runtime runtime{{1280, 800}};
    platform::net::CurlHttp http{runtime};
};

TEST_F(CurlHttpChain, ADownloadThroughARedirectIsTheLastHopsAnswer) {
    ScriptedServer server(servePicture);
    ScratchDir dir;
    const auto target = dir.path / "3.jpg";
    const auto outcome = runDownload(http, runtime, {.url = server.url("/old")}, target);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->status, 200);
    // The picture's 3000, not the 11 bytes announced by the redirect.
    EXPECT_EQ(outcome.response->bytesExpected, 3000);
    EXPECT_EQ(outcome.response->fileBytes, 3000);
    EXPECT_EQ(hopHeaders(outcome.response->headers), std::vector<std::string>{"last"});
    EXPECT_EQ(readFile(target), picture());
    ASSERT_FALSE(outcome.progress.empty());
    // The first report must already carry the last hop's size; one sent at the redirect would say
    // 11.
    EXPECT_EQ(outcome.progress.front().bytesExpected, 3000);
    EXPECT_EQ(outcome.progress.back().bytesTransferred, 3000);
}

TEST_F(CurlHttpChain, ARequestThroughARedirectKeepsOnlyTheLastHopsHeadersAndBody) {
    ScriptedServer server(servePicture);
    const auto response = runRequest(http, runtime, {.url = server.url("/old")});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, picture());
    EXPECT_EQ(hopHeaders(response->headers), std::vector<std::string>{"last"});
}

// An empty value needs care because libcurl leaves out a header line that has nothing after its
// colon.
TEST_F(CurlHttpChain, HeadersReachTheServerAsGivenAnEmptyValueIncluded) {
    ScriptedServer server([](const auto&, auto& c) { c.send("HTTP/1.1 204 No Content\r\n\r\n"); });
    const auto response = runRequest(
        http, runtime, {.url = server.url("/push"), .headers = {{"X-Empty", ""}, {"X-ZUMO-APPLICATION", "key 1"}}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 204);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string* empty = requests[0].header("X-Empty");
    ASSERT_TRUE(empty) << "a header with an empty value must still be sent";
    EXPECT_EQ(*empty, "");
    const std::string* key = requests[0].header("X-ZUMO-APPLICATION");
    ASSERT_TRUE(key);
    EXPECT_EQ(*key, "key 1");
}

TEST_F(CurlHttpChain, ACompletionCallbackCanStartTheNextTransfer) {
    ScriptedServer server(servePicture);
    ScratchDir dir;
    std::vector<int> statuses;
    // Starts at -1 so that a callback that did not run cannot pass for a count of 0.
    int inFlightInCallback = -1;
    // Each completion starts the next download, for 3, 2 and then 1. The function is captured by
    // reference and must outlive the pumping, while left is captured by value because the
    // parameter is gone when onDone runs.
    std::function<void(int)> next = [&](int left) {
        http.download({.url = server.url("/new")}, (dir.path / ("p" + std::to_string(left))).string(),
                      {.onDone = [&, left](const platform::HttpResponse& r) {
                          statuses.push_back(r.status);
                          // Read before the next download starts, so 0 means that the finished
                          // transfer is no longer counted when its callback runs.
                          if (left == 3) inFlightInCallback = http.inFlight();
                          if (left > 1) next(left - 1);
                      }});
    };
    next(3);
    ASSERT_TRUE(pumpUntil(runtime, [&] { return statuses.size() == 3; }));
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200}));
    EXPECT_EQ(inFlightInCallback, 0);
    EXPECT_EQ(http.inFlight(), 0);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"p1", "p2", "p3"}));
}

} // namespace
