// The analytics endpoint as the app meets it: what it refuses, what it stores, and what it answers.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "AnalyticsStore.h"
#include "Database.h"
#include "ServerFixture.h"
#include "SqliteStorage.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;

namespace {

// A post id that the endpoint takes: 32 lowercase hexadecimal digits. The refused bodies below
// break this form by length, by capitals, by a final 'g' and by type.
constexpr const char* kPostId = "0123456789abcdef0123456789abcdef";

// The promises of the endpoint hold whichever engine stores the posts.
class AnalyticsPostTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        // An engine that cannot be used here skips its tests; one that can be used but whose
        // server did not start fails them in the next check.
        if (!server.skipReason().empty())
            GTEST_SKIP() << server.skipReason();
        ASSERT_TRUE(server.running()) << server.error();
    }

    httplib::Result post(const std::string& body, const char* type = "application/json")
    {
        // The result is empty when no reply came at all, so callers check it before they read the
        // status or the body.
        return server.client().Post("/analytics/", body, type);
    }

    // Stops the server and reads what it stored.
    std::optional<int64_t> stored(const std::string& identifier, const std::string& day, const std::string& event)
    {
        // Nothing can be posted after this, so tests call it after their last request. Several
        // calls in a row are normal, so stopping an already stopped server has to be harmless.
        server.stop();
        auto count = server.readBack().analyticsCount(identifier, day, event);
        EXPECT_TRUE(count.ok()) << count.why;
        // No value means that there is no such row, which the tests keep apart from a count of 0.
        return count.value;
    }

    // Built anew for each test, with the engine that the test was instantiated for.
    ServerFixture server{{.backend = GetParam()}};
};

INSTANTIATE_TEST_SUITE_P(Engines, AnalyticsPostTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendParamName<::testing::TestParamInfo<Backend>>);

// What only a SQLite file can be made to do: fill up.
class SqliteFullFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()); }

    httplib::Result post(const std::string& body) { return server.client().Post("/analytics/", body, "application/json"); }

    // The cast is to a reference, so a storage of another kind would throw std::bad_cast rather
    // than give a null pointer.
    Database& database() { return dynamic_cast<SqliteStorage&>(server.server().storage()).database(); }

    // Fills the file to its last page, as a full disk would.
    void fillTheFile()
    {
        // The running server works on the same database, so the lock is held from reading the page
        // count until the limit is set; otherwise the file could grow in between.
        auto lock = database().lock();
        Statement pages(database(), "PRAGMA page_count");
        ASSERT_EQ(pages.step(), SQLITE_ROW);
        // The limit becomes the current number of pages. Space left inside those pages can still
        // be used, so only a write that needs a new page fails, and tests must send enough to need
        // one.
        std::string limit = "PRAGMA max_page_count = " + std::to_string(pages.columnInt(0));
        ASSERT_TRUE(database().execute(limit.c_str()));
    }

    ServerFixture server;
};

// Parsing without exceptions turns a body that is not JSON into a discarded value, for which
// is_object() is false, so the test fails with a message instead of throwing.
nlohmann::json bodyOf(const httplib::Result& res) { return nlohmann::json::parse(res->body, nullptr, false); }

} // namespace

TEST_P(AnalyticsPostTest, BadDaysCountsAndPostIdsAre400)
{
    // One more than the largest signed 64-bit integer, so it can still be read as an unsigned
    // number but does not fit a stored count.
    const std::string big = "9223372036854775808";   // 2^63
    const std::string bodies[] = {
        R"({"identifier":"bad","data":{"2014-2-31":{"a":1}}})",
        R"({"identifier":"bad","data":{"2014-02-30":{"a":1}}})",
        R"({"identifier":"bad","data":{"2015-2-29":{"a":1}}})",
        R"({"identifier":"bad","data":{"2014-13-1":{"a":1}}})",
        R"({"identifier":"bad","data":{"2014-1-0":{"a":1}}})",
        R"({"identifier":"bad","data":{"2014-2-24":{"a":)" + big + "}}}",
        R"({"identifier":"bad","data":{"2014-2-24":{"a":18446744073709551616}}})",
        R"({"identifier":"bad","data":{"2014-2-24":{"a":1e19}}})",
        R"({"identifier":"bad","data":{"2014-2-24":{"a":-1e19}}})",
        R"({"identifier":"bad","data":{"2014-2-24":{"":1}}})",
        R"({"identifier":"bad","post_id":"0123","data":{"2014-2-24":{"a":1}}})",
        R"({"identifier":"bad","post_id":"0123456789ABCDEF0123456789ABCDEF","data":{"2014-2-24":{"a":1}}})",
        R"({"identifier":"bad","post_id":"0123456789abcdef0123456789abcdeg","data":{"2014-2-24":{"a":1}}})",
        R"({"identifier":"bad","post_id":12,"data":{"2014-2-24":{"a":1}}})",
        R"({"identifier":"bad","post_id":null,"data":{"2014-2-24":{"a":1}}})",
    };
    for (const auto& body : bodies) {
        auto res = post(body);
        ASSERT_TRUE(res) << body;
        EXPECT_EQ(res->status, 400) << body;
        auto reply = bodyOf(res);
        // The reply must hold the error and nothing else.
        EXPECT_TRUE(reply.is_object() && reply.size() == 1 && reply["error"].is_string()) << res->body;
    }
    // The reason quotes what was sent, quotes and backslashes and all, and stays JSON.
    auto res = post(R"({"identifier":"bad","data":{"2014-2-24":{"say \"hi\\\n":0}}})");
    ASSERT_TRUE(res);
    auto reply = bodyOf(res);
    ASSERT_TRUE(reply.is_object() && reply["error"].is_string()) << res->body;
    // Once its JSON escapes are decoded, the event name is say "hi, a backslash and a line break.
    // The message has to carry it unchanged between quotes, which works only if the reply is
    // escaped again.
    EXPECT_NE(reply["error"].get<std::string>().find("\"say \"hi\\\n\""), std::string::npos) << res->body;
    // Several of the bodies have a good day and count and just a bad post id, so a row here would
    // mean that counts were stored before the id was checked.
    EXPECT_EQ(stored("bad", "2014-2-24", "a"), std::nullopt);
}

TEST_P(AnalyticsPostTest, OnlyJsonIsTaken)
{
    // There is no post id, so each accepted copy adds 1 instead of passing for a resend.
    const std::string body = R"({"identifier":"typed","data":{"2014-2-24":{"a":1}}})";
    struct Case {
        const char* type;
        int status;
    };
    const Case cases[] = {
        {"text/plain", 415},
        {"application/x-www-form-urlencoded", 415},
        {"application/jsonp", 415},
        {"multipart/form-data", 415},
        {"application/json", 200},
        {"application/json; charset=utf-8", 200},
        {"Application/JSON", 200},
    };
    int taken = 0;
    for (const auto& c : cases) {
        auto res = post(body, c.type);
        ASSERT_TRUE(res) << c.type;
        EXPECT_EQ(res->status, c.status) << c.type;
        if (c.status == 415) {
            EXPECT_EQ(res->body, R"({"error":"content type must be application/json"})");
        }
        taken += c.status == 200;
    }
    // Three of the seven types are accepted, so the count is 3; a refused post that was stored all
    // the same would raise it.
    EXPECT_EQ(stored("typed", "2014-2-24", "a"), taken);
}

TEST_P(AnalyticsPostTest, DaysAreStoredInTheAppsFormAndBoundaryDaysAreTaken)
{
    // The two leap days cover both kinds of leap year: 2016 divides by 4, and 2000 is a century
    // year that divides by 400.
    auto res = post(R"({"identifier":"days","data":{
        "2014-02-24":{"a":1}, "2014-2-24":{"a":2},
        "2014-1-1":{"a":1}, "2014-12-31":{"a":1}, "2014-01-31":{"a":1}, "2014-4-30":{"a":1},
        "2016-2-29":{"a":1}, "2000-2-29":{"a":1}}})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << res->body;
    // Both spellings of the day in one post fall on the same row: 1 + 2 = 3.
    EXPECT_EQ(stored("days", "2014-2-24", "a"), 3);
    // The lookup takes the day as written, so the padded spelling finds nothing once the row is
    // stored without zeros.
    EXPECT_EQ(stored("days", "2014-02-24", "a"), std::nullopt);
    for (const char* day : {"2014-1-1", "2014-12-31", "2014-1-31", "2014-4-30", "2016-2-29", "2000-2-29"})
        EXPECT_EQ(stored("days", day, "a"), 1) << day;
}

TEST_P(AnalyticsPostTest, TheReplySaysWhatWasStored)
{
    const std::string body = std::string(R"({"identifier":"reply","post_id":")") + kPostId
        + R"(","data":{"2014-2-24":{"a":1,"b":2},"2014-2-25":{"a":1}}})";
    auto first = post(body);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 200);
    EXPECT_EQ(first->get_header_value("Content-Type"), "application/json");
    // A row is one event on one day: two on the 24th and one on the 25th.
    EXPECT_EQ(bodyOf(first), (nlohmann::json{{"status", "ok"}, {"rows", 3}}));
    auto again = post(body);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    // A resend is still a success and reports the same number of rows; the extra field alone tells
    // that nothing was added.
    EXPECT_EQ(bodyOf(again), (nlohmann::json{{"status", "ok"}, {"rows", 3}, {"duplicate", true}}));
    auto plain = post(R"({"identifier":"reply","data":{}})");
    ASSERT_TRUE(plain);
    // nlohmann::json writes object keys in sorted order, so "rows" comes before "status" in the
    // text.
    EXPECT_EQ(plain->body, R"({"rows":0,"status":"ok"})");
}

TEST_P(AnalyticsPostTest, AResentPostIsCountedOnce)
{
    auto body = [](const char* identifier, const char* postId) {
        std::string text = std::string(R"({"identifier":")") + identifier + "\",";
        // A null id leaves the field out altogether, since an explicit null is refused with 400.
        if (postId)
            text += std::string(R"("post_id":")") + postId + "\",";
        return text + R"("data":{"2014-2-24":{"Просмотр: lost_lamp":2}}})";
    };
    const char* otherId = "ffffffffffffffffffffffffffffffff";
    for (auto* text : {kPostId, kPostId, otherId}) {
        auto res = post(body("dev-1", text));
        ASSERT_TRUE(res && res->status == 200);
    }
    // The same post id from another device is that device's own post.
    ASSERT_TRUE(post(body("dev-2", kPostId))->status == 200);
    // Without a post id every post adds, as before.
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(post(body("dev-3", nullptr))->status == 200);
    // Three posts of 2 were sent, but the second repeats the first one's id: 2 + 2 = 4, not 6.
    EXPECT_EQ(stored("dev-1", "2014-2-24", "Просмотр: lost_lamp"), 4);
    EXPECT_EQ(stored("dev-2", "2014-2-24", "Просмотр: lost_lamp"), 2);
    EXPECT_EQ(stored("dev-3", "2014-2-24", "Просмотр: lost_lamp"), 4);
}

TEST_P(AnalyticsPostTest, ACountThatWouldOverflowStaysAtTheLargestInteger)
{
    const std::string body = R"({"identifier":"huge","data":{"2014-2-24":{"a":9223372036854775807}}})";
    ASSERT_EQ(post(body)->status, 200);
    ASSERT_EQ(post(body)->status, 200);
    ASSERT_EQ(post(R"({"identifier":"huge","data":{"2014-2-24":{"a":1}}})")->status, 200);
    // The second post would already double the largest value and the third would add 1 to it; both
    // have to stop at the limit. This call also stops the server before the file is opened
    // directly below.
    EXPECT_EQ(stored("huge", "2014-2-24", "a"), INT64_MAX);
    if (GetParam() != Backend::Sqlite)
        return;   // PostgreSQL's column is a bigint: no float can be stored in it
    // Stored as an integer, not turned into a float (which would read back as the largest
    // integer too).
    Database db;
    ASSERT_TRUE(db.open(server.settings.dbPath, nullptr));
    Statement type(db, "SELECT typeof(count) FROM analytics WHERE identifier = 'huge'");
    ASSERT_EQ(type.step(), SQLITE_ROW);
    EXPECT_EQ(type.columnText(0), "integer");
}

TEST_F(SqliteFullFileTest, APostIsAcknowledgedOnlyOnceItsCountsAreStored)
{
    const std::string body = std::string(R"({"identifier":"full","post_id":")") + kPostId
        + R"(","data":{"2014-2-24":{"a":1}}})";
    fillTheFile();
    // Enough rows that they cannot fit in the pages there are.
    std::string many = R"({"identifier":"full","data":{"2014-2-24":{)";
    // The names alone come to 114890 bytes, too much for the gaps left in a small file's pages.
    for (int i = 0; i < 2000; ++i)
        many += (i ? "," : "") + std::string("\"event number ") + std::to_string(i) + " " + std::string(40, 'x') + "\":1";
    many += "}}}";
    auto refused = post(many);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(refused->body, R"({"error":"could not store the counts"})");
    // The same rows once more, now under kPostId: everything from "data" on is kept and a new
    // beginning is put before it. The small post below then uses that id again.
    auto alsoRefused = post(std::string(R"({"identifier":"full","post_id":")") + kPostId + "\"," + many.substr(many.find("\"data\"")));
    ASSERT_TRUE(alsoRefused);
    EXPECT_EQ(alsoRefused->status, 500);

    // Room again: the post whose id was refused is stored now, not taken for a resend.
    {
        // The inner block releases the lock before the next post, which the server has to store in
        // this same database.
        auto lock = database().lock();
        ASSERT_TRUE(database().execute("PRAGMA max_page_count = 1073741823"));
    }
    auto res = post(body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // There is no "duplicate" field, so the id was rolled back together with the refused rows.
    EXPECT_EQ(res->body, R"({"rows":1,"status":"ok"})");
    server.stop();
    auto& storage = server.readBack();
    EXPECT_EQ(storage.analyticsCount("full", "2014-2-24", "a").value, 1);
    // The first rows of the large post may have fitted before the file ran full, so finding none
    // of them shows that the post is undone as a whole.
    EXPECT_EQ(storage.analyticsCount("full", "2014-2-24", "event number 0 " + std::string(40, 'x')).value,
              std::nullopt);
    EXPECT_NE(server.log().find("analytics: could not store a post: database or disk is full"), std::string::npos)
        << server.log();
}

TEST_F(SqliteFullFileTest, ADeviceThatCannotBeStoredIs500)
{
    fillTheFile();
    // A single value of 60000 characters does the work of the many rows above: it needs pages that
    // the full file cannot add.
    const std::string record = R"({"identifier":"full-token","language":"ru","device":")" + std::string(60000, 'm')
        + R"(","version":"1"})";
    auto res = server.client().Post("/tables/devices_android", {{"X-ZUMO-APPLICATION", ServerFixture::kAppKey}},
                                    record, "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 500);
    EXPECT_EQ(res->body, R"({"error":"could not store the device"})");
}

TEST_P(AnalyticsPostTest, APostWhoseCommitFailsIsNotAcknowledged)
{
    // Every statement succeeds; only the COMMIT is refused, as when the disk fills while the
    // log is written.
    std::string error;
    ASSERT_TRUE(server.refuseCommits(true, &error)) << error;
    const std::string body = std::string(R"({"identifier":"commit","post_id":")") + kPostId
        + R"(","data":{"2014-2-24":{"a":1}}})";
    // Since the inserts themselves succeed, a server that answered before committing would report
    // 200 here.
    auto refused = post(body);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 500);
    EXPECT_EQ(refused->body, R"({"error":"could not store the counts"})");
    // Device records go through the same check, because they too must not be acknowledged before
    // their commit.
    const std::string record = R"({"identifier":"commit-token","language":"ru","device":"m","version":"1"})";
    auto device = server.client().Post("/tables/devices_android", {{"X-ZUMO-APPLICATION", ServerFixture::kAppKey}},
                                       record, "application/json");
    ASSERT_TRUE(device);
    EXPECT_EQ(device->status, 500);
    EXPECT_EQ(device->body, R"({"error":"could not store the device"})");
    ASSERT_TRUE(server.refuseCommits(false, &error)) << error;
    auto stored = post(body);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->body, R"({"rows":1,"status":"ok"})") << "the refused post's id was not kept";
    // The local result named `stored` hides the fixture's method, hence the explicit this.
    EXPECT_EQ(this->stored("commit", "2014-2-24", "a"), 1);
}

TEST_P(AnalyticsPostTest, APostOfManyRowsIsStoredWholeAndOnce)
{
    // More rows than one statement takes on PostgreSQL: several statements, one transaction.
    std::string body = std::string(R"({"identifier":"many","post_id":")") + kPostId + R"(","data":{"2014-2-24":{)";
    // Event i has the count i + 1, so a row that was lost or stored under the wrong name would
    // show in its value.
    for (int i = 0; i < 1200; ++i)
        body += (i ? "," : "") + std::string("\"event ") + std::to_string(i) + "\":" + std::to_string(i + 1);
    // The same day in its padded spelling adds 5 to event 0, which makes 1 + 5 = 6. The reply
    // counts the entries as sent, 1200 + 1 = 1201, although they end up in 1200 rows.
    body += R"(},"2014-02-24":{"event 0":5}}})";
    auto first = post(body);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->body, R"({"rows":1201,"status":"ok"})");
    auto again = post(body);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->body, R"({"duplicate":true,"rows":1201,"status":"ok"})");
    EXPECT_EQ(stored("many", "2014-2-24", "event 0"), 6);
    // The last event checks the far end of the post; had the resend been counted, it would read
    // 2400.
    EXPECT_EQ(stored("many", "2014-2-24", "event 1199"), 1200);
}
