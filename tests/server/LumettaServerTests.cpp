/*
 * Sends real HTTP requests over loopback to a running lumetta-server and checks the status,
 * headers and body of each answer. The parameterised tests run once with SQLite and once with
 * PostgreSQL behind the server, and both must behave the same. The two throttle tests start
 * servers of their own with a set rate; the second reads from a raw socket because it needs the
 * moment at which bytes arrive. Tests that look at stored rows or the log stop the server first
 * and only then read them.
 */
#include <algorithm>
#include <chrono>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RawSocket.h"
#include "ServerFixture.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;

namespace {

// Every request of the app, whichever engine keeps the posts.
class LumettaServerTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // The reason is asked for before running() is asserted, so an engine that is not available
        // on the machine skips the test instead of failing it.
        if (!server.skipReason().empty())
            GTEST_SKIP() << server.skipReason();
        ASSERT_TRUE(server.running()) << server.error();
    }

    // Posts a JSON body with optional extra headers. The result is empty when no answer came, so
    // callers assert it before they use the status.
    httplib::Result post(const std::string& path, const std::string& body, httplib::Headers headers = {})
    {
        return server.client().Post(path.c_str(), headers, body, "application/json");
    }

    // GetParam() can be used in this initialiser because gtest sets the parameter before it
    // constructs the fixture.
    ServerFixture server{{.backend = GetParam()}};
};

// Runs every TEST_P of the fixture once per engine, with backendParamName supplying the last part
// of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, LumettaServerTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendParamName<::testing::TestParamInfo<Backend>>);

} // namespace

TEST_P(LumettaServerTest, EveryGetPathAnswersItsContentWithItsType)
{
    struct Case {
        const char* path;
        const char* type;
        std::string body;
    };
    const fs::path& c = server.content;
    // The last case shows that a longer path under /probe, with a query string, gets the same
    // answer as /probe itself.
    const Case cases[] = {
        {"/lumetta/", "application/json", readFile(c / "catalogue.json")},
        {"/lumetta/7/thumbnail", "image/png", readFile(c / "episodes/7/thumbnail.png")},
        {"/lumetta/7/screenshot", "image/png", readFile(c / "episodes/7/screenshot.png")},
        {"/lumetta/p7/thumbnail", "image/png", readFile(c / "episodes/p7/thumbnail.png")},
        {"/lumetta/7/video/", "video/mp4", readFile(c / "episodes/7/video.mp4")},
        {"/admob/lumettaandroid", "text/plain", "0123456789abcde"},
        {"/ads/android/lumetta/", "application/json", readFile(c / "ads.json")},
        {"/moregames", "application/json", readFile(c / "moregames.json")},
        {"/moregames/11", "image/png", readFile(c / "moregames/11.png")},
        {"/moregames/21", "image/png", readFile(c / "moregames/21.png")},
        {"/probe", "text/plain", "ok"},
        {"/probe/generate_204?x=1", "text/plain", "ok"},
    };
    auto client = server.client();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        auto res = client.Get(k.path);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->get_header_value("Content-Type"), k.type);
        // The length has to be stated and exact, so an answer sent in chunks without a
        // Content-Length would fail here.
        EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(k.body.size()));
        EXPECT_EQ(res->body, k.body);
    }
}

TEST_P(LumettaServerTest, VideoRangesAnswer206OrRefuse416)
{
    // The expected ranges below have 199999 written out as the last byte, so they hold only while
    // the fixture's video is exactly 200000 bytes long.
    const std::string video = readFile(server.content / "episodes/7/video.mp4");
    const std::string total = std::to_string(video.size());
    struct Case {
        std::string range;
        int status;
        std::string contentRange;
        std::string body;
    };
    // Both ends are inclusive and count from 0, while a lone "-n" means the last n bytes. An end
    // past the file is cut to the last byte, so 0-200000 gives 0-199999, but a start past the file
    // is 416. Several ranges in one header are answered with the whole file. 18446744073709551616
    // is 2 to the 64th, one more than 64 bits can hold: such a number makes the header ignored and
    // is not cut to the file's end.
    const Case cases[] = {
        {"bytes=0-99", 206, "bytes 0-99/" + total, video.substr(0, 100)},
        {"bytes=150000-", 206, "bytes 150000-199999/" + total, video.substr(150000)},
        {"bytes=-1", 206, "bytes 199999-199999/" + total, video.substr(199999)},
        {"bytes=200000-", 416, "bytes */" + total, ""},
        {"bytes=999999-1000000", 416, "bytes */" + total, ""},
        {"bytes=0-1,4-5", 200, "", video},
        // The edges: the last byte exactly, one past it, a single byte.
        {"bytes=0-199999", 206, "bytes 0-199999/" + total, video},
        {"bytes=0-200000", 206, "bytes 0-199999/" + total, video},
        {"bytes=199999-199999", 206, "bytes 199999-199999/" + total, video.substr(199999, 1)},
        {"bytes=5-5", 206, "bytes 5-5/" + total, video.substr(5, 1)},
        {"bytes=-200000", 206, "bytes 0-199999/" + total, video},
        {"bytes=-0", 416, "bytes */" + total, ""},
        // Not a range this server understands: ignored, the whole file with no Content-Range.
        {"bytes=9-5", 200, "", video},
        {"items=0-9", 200, "", video},
        {"bytes=abc-", 200, "", video},
        {"bytes=-", 200, "", video},
        {"bytes=0-18446744073709551616", 200, "", video},
        {"bytes=99999999999999999999999-", 200, "", video},
    };
    auto client = server.client();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.range);
        auto res = client.Get("/lumetta/7/video/", {{"Range", k.range}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, k.status);
        // A missing header reads as an empty string, so the cases with an empty contentRange also
        // check that no Content-Range was sent.
        EXPECT_EQ(res->get_header_value("Content-Range"), k.contentRange);
        // For a 416 this requires a Content-Length of 0, since the expected body is empty.
        EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(k.body.size()));
        EXPECT_TRUE(res->body == k.body) << res->body.size() << " bytes, not " << k.body.size();
    }
}

TEST_P(LumettaServerTest, PathsOutsideTheContentOrWithUnsafeKeysAreNotFound)
{
    // The dots and slashes come both plain and percent-encoded (%2e and %2f), so a check made
    // before decoding is not enough. The others are ordinary misses: a key with a dot in it,
    // unknown ids, a file name where an endpoint is expected, and a path with no handler.
    const char* paths[] = {
        "/lumetta/../secret/video/",
        "/lumetta/..%2fsecret/video/",
        "/lumetta/%2e%2e/secret/video/",
        "/lumetta/%2e%2e%2f%2e%2e%2fsecret/video/",
        "/lumetta/%2e%2e/video/",
        "/lumetta/a.b/thumbnail",
        "/lumetta/999/thumbnail",
        "/lumetta/7/thumbnail.png",
        "/moregames/..%2f..%2fsecret",
        "/moregames/%2e%2e",
        "/moregames/99",
        "/nothing-here",
    };
    auto client = server.client();
    for (const char* path : paths) {
        auto res = client.Get(path);
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, 404) << path;
        // Several of these paths contain the word themselves, so the answer may not repeat the
        // requested path either.
        EXPECT_EQ(res->body.find("secret"), std::string::npos) << path;
    }
}

// Posts for the same device, day and event are added together: 2 and then 3 give 5. Another day or
// another device keeps its own count. The second and third posts leave out appname and platform,
// which are optional.
TEST_P(LumettaServerTest, AnalyticsCountsAddUpPerDeviceDayAndEvent)
{
    auto first = post("/analytics/", R"({"identifier":"dev-1","appname":"Lumetta","platform":"Android",
        "data":{"2014-2-24":{"Просмотр: lost_lamp":2,"Share to vk":1},"2014-2-25":{"Просмотр: lost_lamp":1}}})");
    auto second = post("/analytics/", R"({"identifier":"dev-1","data":{"2014-2-24":{"Просмотр: lost_lamp":3}}})");
    auto other = post("/analytics/", R"({"identifier":"dev-2","data":{"2014-2-24":{"Просмотр: lost_lamp":1}}})");
    for (auto* res : {&first, &second, &other}) {
        ASSERT_TRUE(*res);
        EXPECT_EQ((*res)->status, 200);
        // With exceptions turned off, a body that is not JSON parses to a discarded value.
        // is_object() then stops value() from being called on it, which would throw.
        auto body = nlohmann::json::parse((*res)->body, nullptr, false);
        EXPECT_TRUE(body.is_object() && body.value("status", "") == "ok");
    }
    server.stop();

    auto& store = server.readBack();
    EXPECT_EQ(store.analyticsCount("dev-1", "2014-2-24", "Просмотр: lost_lamp").value, 5);
    EXPECT_EQ(store.analyticsCount("dev-1", "2014-2-24", "Share to vk").value, 1);
    EXPECT_EQ(store.analyticsCount("dev-1", "2014-2-25", "Просмотр: lost_lamp").value, 1);
    EXPECT_EQ(store.analyticsCount("dev-2", "2014-2-24", "Просмотр: lost_lamp").value, 1);
}

// A refused post must leave no trace, not even of the parts that were valid. The last body shows
// this: its first day is good and its second has a count of -1, so the first day must not be found
// afterwards.
TEST_P(LumettaServerTest, MalformedAnalyticsPostsAre400AndStoreNothing)
{
    // PostgreSQL text cannot hold a zero character while SQLite's can, so the server refuses it
    // for both and the engines stay interchangeable.
    const char* bodies[] = {
        "{not json",
        "[]",
        R"({"data":{"2014-2-24":{"a":1}}})",
        R"({"identifier":"","data":{}})",
        R"({"identifier":42,"data":{}})",
        R"({"identifier":"bad","appname":7,"data":{}})",
        R"({"identifier":"bad"})",
        R"({"identifier":"bad","data":[]})",
        R"({"identifier":"bad","data":{"24-02-2014":{"a":1}}})",
        R"({"identifier":"bad","data":{"2014-2-24":[1]}})",
        R"({"identifier":"bad","data":{"2014-2-24":{"a":"1"}}})",
        R"({"identifier":"bad","data":{"2014-2-24":{"a":0}}})",
        R"({"identifier":"bad","data":{"2014-2-24":{"a":1.5}}})",
        // A text that one engine could store and the other could not.
        R"({"identifier":"bad","data":{"2014-2-24":{"a\u0000b":1}}})",
        R"({"identifier":"bad\u0000","data":{"2014-2-24":{"a":1}}})",
        // One bad count spoils the whole post.
        R"({"identifier":"bad","data":{"2014-2-23":{"good":1},"2014-2-24":{"a":-1}}})",
    };
    for (const char* body : bodies) {
        auto res = post("/analytics/", body);
        ASSERT_TRUE(res) << body;
        EXPECT_EQ(res->status, 400) << body;
        EXPECT_EQ(res->get_header_value("Content-Type"), "application/json") << body;
    }
    server.stop();
    auto count = server.readBack().analyticsCount("bad", "2014-2-23", "good");
    // A failed read is told apart from an empty one, because otherwise a broken query could pass
    // as proof that nothing was stored.
    ASSERT_TRUE(count.ok()) << count.why;
    EXPECT_EQ(count.value, std::nullopt);
}

// The size is judged before the contents: the second body has none of the other members that a
// device record needs, yet the answer is 413 and not 400.
TEST_P(LumettaServerTest, BodiesOverTheirEndpointsLimitAre413)
{
    struct Case {
        const char* path;
        size_t limit;
    };
    for (const Case& c : {Case{"/analytics/", kMaxAnalyticsBody}, Case{"/tables/devices_android", kMaxRequestBody}}) {
        // The padding alone is 1024 bytes over the limit, and the text stays well-formed JSON, so
        // nothing but its size is wrong with how it is written.
        std::string big = R"({"identifier":"x","data":{},"pad":")" + std::string(c.limit + 1024, 'a') + "\"}";
        auto res = post(c.path, big, {{"X-ZUMO-APPLICATION", ServerFixture::kAppKey}});
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, 413) << c.path;
        EXPECT_EQ(res->body, R"({"error":"request body too large"})") << c.path;
    }
}

TEST_P(LumettaServerTest, DeviceTableWantsTheApplicationKey)
{
    const std::string record = R"({"identifier":"token-1","language":"ru","device":"Nexus 7","version":"12"})";
    const std::string key = ServerFixture::kAppKey;
    std::string sameLengthWrong = key;
    // Flipping the lowest bit always changes the last character and keeps the length, so only a
    // comparison that reaches the end of the key notices it.
    sameLengthWrong.back() ^= 1;
    struct Case {
        const char* what;
        httplib::Headers headers;
    };
    // The last two cases are aimed at partial comparisons: one differs only in its final
    // character, the other starts with the whole correct key.
    const Case refused[] = {
        {"no key", {}},
        {"empty key", {{"X-ZUMO-APPLICATION", ""}}},
        {"wrong key", {{"X-ZUMO-APPLICATION", "nope"}}},
        {"last character wrong", {{"X-ZUMO-APPLICATION", sameLengthWrong}}},
        {"key with more after it", {{"X-ZUMO-APPLICATION", key + "x"}}},
    };
    for (const auto& c : refused) {
        // The record is the valid one that is accepted below, so a 401 can only come from the
        // header.
        auto res = post("/tables/devices_android", record, c.headers);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, 401) << c.what;
    }

    auto res = post("/tables/devices_android", record, {{"X-ZUMO-APPLICATION", key}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201);
    auto stored = nlohmann::json::parse(res->body, nullptr, false);
    ASSERT_TRUE(stored.is_object());
    EXPECT_EQ(stored["identifier"], "token-1");
    EXPECT_EQ(stored["language"], "ru");
    EXPECT_EQ(stored["device"], "Nexus 7");
    EXPECT_EQ(stored["version"], "12");

    // The same token again replaces its record instead of adding one.
    auto again = post("/tables/devices_android",
                      R"({"identifier":"token-1","language":"ru","device":"Nexus 10","version":"13"})",
                      {{"X-ZUMO-APPLICATION", key}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 201);
    auto replaced = nlohmann::json::parse(again->body, nullptr, false);
    // The same id in both answers shows that the row was updated and not deleted and added anew
    // under another id.
    EXPECT_EQ(replaced["id"], stored["id"]);

    server.stop();
    // The answer could echo the request without storing it, so the new device and version are also
    // read from the database.
    auto row = server.readBack().findDevice("token-1").value;
    ASSERT_TRUE(row);
    EXPECT_EQ(row->device, "Nexus 10");
    EXPECT_EQ(row->version, "13");
    EXPECT_EQ(server.log().find(key), std::string::npos) << "the application key must not reach the log";
}

// The correct key is sent with each body, so the refusal is about the record and not about access.
// A null or an array counts as mistyped, and an empty identifier is refused like a missing one.
TEST_P(LumettaServerTest, DeviceRecordsWithMissingOrMistypedMembersAre400)
{
    const char* bodies[] = {
        "{oops",
        R"(["token"])",
        R"({"language":"ru","device":"m","version":"1"})",
        R"({"identifier":"","language":"ru","device":"m","version":"1"})",
        R"({"identifier":"t","device":"m","version":"1"})",
        R"({"identifier":"t","language":5,"device":"m","version":"1"})",
        R"({"identifier":"t","language":"ru","device":null,"version":"1"})",
        R"({"identifier":"t","language":"ru","device":"m","version":[1]})",
        R"({"identifier":"t\u0000","language":"ru","device":"m","version":"1"})",
    };
    for (const char* body : bodies) {
        auto res = post("/tables/devices_android", body, {{"X-ZUMO-APPLICATION", ServerFixture::kAppKey}});
        ASSERT_TRUE(res) << body;
        EXPECT_EQ(res->status, 400) << body;
    }
}

TEST_P(LumettaServerTest, OneLogLinePerRequestWithMethodPathStatusAndBytes)
{
    auto client = server.client();
    ASSERT_TRUE(client.Get("/lumetta/"));
    ASSERT_TRUE(client.Get("/lumetta/7/video/", {{"Range", "bytes=0-9"}}));
    ASSERT_TRUE(client.Get("/lumetta/999/thumbnail"));
    // The log is read after the stop, when the server has finished writing the lines of all three
    // requests.
    server.stop();
    std::string log = server.log();
    const std::string catalogueSize = std::to_string(readFile(server.content / "catalogue.json").size());
    // The space after the size belongs to the search, so a longer number that merely begins with
    // the same digits does not match.
    EXPECT_NE(log.find("GET /lumetta/ 200 " + catalogueSize + " "), std::string::npos) << log;
    // The bytes counted are those sent, not the size of the file: 0-9 is 10 bytes of the video.
    EXPECT_NE(log.find("GET /lumetta/7/video/ 206 10 "), std::string::npos) << log;
    EXPECT_NE(log.find("GET /lumetta/999/thumbnail 404 "), std::string::npos) << log;
}

TEST(LumettaServerThrottle, ThrottledVideoArrivesInPiecesAtTheRate)
{
    // The rate is in bytes per second, so the 200000 bytes of the video take about two seconds.
    ServerFixture server({.rate = 100 * 1000});
    ASSERT_TRUE(server.running());
    auto client = server.client();
    size_t pieces = 0;
    std::string body;
    auto started = std::chrono::steady_clock::now();
    // With a receiver httplib hands over the data as it arrives and does not fill res->body, so
    // the body is collected here. Returning true asks for more; false would cancel the download.
    auto res = client.Get("/lumetta/7/video/", [&](const char* data, size_t length) {
        ++pieces;
        body.append(data, length);
        return true;
    });
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->get_header_value("Content-Length"), std::to_string(Fixture::kVideoSize));
    EXPECT_EQ(body, readFile(server.content / "episodes/7/video.mp4"));
    // 200 KB at 100 KB/s: paced pieces about a tenth of a second apart. Only the lower bound is
    // certain; the pacing cannot make it faster.
    EXPECT_GE(pieces, 10u);
    // The first piece does not wait, so twenty pieces have only nineteen gaps and the last is due
    // at about 1.9 seconds. The bound is below that.
    EXPECT_GE(seconds, 1.5);
}

TEST(LumettaServerThrottle, PacingAsSentStartsAtOnceWithEvenGaps)
{
    // Seen from a socket that reads whatever has arrived: the first piece comes at once, pieces
    // come one period apart with no long gap, and the whole takes as long as the rate says. The
    // bounds leave room for a loaded machine. At 100 KB/s pieces are 10 KB every 100 ms, so
    // fewer, larger pieces show; at 2 KB/s the smallest piece (1 KB) makes a period of 500 ms,
    // long enough to see a first piece held back by one period.
    struct Case {
        uint64_t rate;
        const char* range;   // nullptr: the whole video
        size_t bytes;
        int firstBelowMs;
        int medianGapMinMs, medianGapMaxMs, largestGapBelowMs;
        int totalAtLeastMs;
    };
    // The first case has about 20 pieces of 10 KB and 19 gaps of 100 ms, so 1.9 seconds. The
    // second has 5 pieces of 1024 bytes and 4 gaps of 500 ms, so 2 seconds. Its first piece must
    // arrive within 300 ms, which a piece held back for one 500 ms period could not do.
    const Case cases[] = {
        {100 * 1000, nullptr, Fixture::kVideoSize, 500, 60, 150, 500, 1500},
        {2048, "bytes=0-5119", 5120, 300, 350, 750, 1200, 1800},
    };
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    auto ms = [](Clock::duration d) { return static_cast<int>(std::chrono::duration_cast<milliseconds>(d).count()); };
    const std::string video = patternBytes(Fixture::kVideoSize, 7);
    for (const auto& c : cases) {
        SCOPED_TRACE("rate " + std::to_string(c.rate));
        ServerFixture server({.rate = c.rate});
        ASSERT_TRUE(server.running());
        RawSocket s("127.0.0.1", server.port());
        std::string request = "GET /lumetta/7/video/ HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (c.range)
            request += std::string("Range: ") + c.range + "\r\n";
        // The clock starts before the request is sent, so the server's own delay counts towards
        // the first piece.
        auto started = Clock::now();
        ASSERT_TRUE(s.send(request + "\r\n"));
        std::string text;
        size_t headEnd = std::string::npos;
        std::vector<Clock::time_point> pieces;   // when each burst of body bytes began
        Clock::time_point last{};
        // The loop ends on the byte count, not on the connection closing, which HTTP/1.1 may keep
        // open. The 4 is the blank line after the headers. While headEnd is still npos, the first
        // test stops the sum from being computed.
        while (headEnd == std::string::npos || text.size() < headEnd + 4 + c.bytes) {
            auto got = s.receive(5000);
            // Five seconds of silence or an empty read before the last byte is a failure, so a
            // stalled answer cannot hang the test.
            ASSERT_TRUE(got && !got->empty()) << "the answer stopped after " << text.size() << " bytes";
            auto now = Clock::now();
            text += *got;
            if (headEnd == std::string::npos) {
                // The search covers everything received so far, because the blank line may be
                // split between two reads.
                headEnd = text.find("\r\n\r\n");
                // A read that ends exactly with the headers is no piece of the video. One that
                // also brings body bytes goes on and is counted.
                if (headEnd == std::string::npos || text.size() == headEnd + 4)
                    continue;
            }
            // Reads a few milliseconds apart are one piece split by the socket.
            if (pieces.empty() || now - last > milliseconds(20))
                pieces.push_back(now);
            last = now;
        }
        // This is fatal because the lines below index into the gaps: five pieces guarantee at
        // least four of them.
        ASSERT_GE(pieces.size(), 5u) << "sent in a few large pieces";
        std::vector<int> gaps;
        for (size_t i = 1; i < pieces.size(); ++i)
            gaps.push_back(ms(pieces[i] - pieces[i - 1]));
        std::sort(gaps.begin(), gaps.end());
        EXPECT_LT(ms(pieces.front() - started), c.firstBelowMs) << "the first piece is due at once";
        // After sorting, the middle entry is the median, or the upper of the two middle ones when
        // the count is even: of 4 gaps it is the third. One delay on a busy machine hardly moves
        // it, while the largest gap is checked separately.
        EXPECT_GE(gaps[gaps.size() / 2], c.medianGapMinMs) << "median gap";
        EXPECT_LE(gaps[gaps.size() / 2], c.medianGapMaxMs) << "median gap";
        EXPECT_LT(gaps.back(), c.largestGapBelowMs) << "largest gap";
        // At this point last is the time of the final body read, so this is the length of the
        // whole transfer.
        EXPECT_GE(ms(last - started), c.totalAtLeastMs);
        EXPECT_TRUE(text.substr(headEnd + 4) == video.substr(0, c.bytes));
    }
}
