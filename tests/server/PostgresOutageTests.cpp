// The server on PostgreSQL while the database goes away and comes back: posts are answered 503
// and not stored while it is gone, and the same server stores them again once it is back,
// without a restart of its own. The password reaches no console line.
#include <gtest/gtest.h>

#include "ServerFixture.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;

namespace {

// Sends HTTP requests to a running server while the PostgreSQL under it is stopped and started,
// then judges the answers, the stored counts and the log. Each fixture has a database of its own,
// but the PostgreSQL process is shared by the whole test process, so a test that stops it also
// starts it again. Two of the tests stop the fixture's server and run another on a copy of its
// settings: open, serve on a thread, send requests, stop, join, and only then read the log.
constexpr const char* kUnreachable = R"({"error":"the database is not reachable; try again later"})";

class PostgresOutage : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The fixture member is built before SetUp runs, so the outcome is already known; a skip
        // or a fatal failure here keeps the test body from running.
        if (!server.skipReason().empty())
            GTEST_SKIP() << server.skipReason();
        ASSERT_TRUE(server.running()) << server.error();
    }

    // A post of the app's shape with a post_id of its own.
    static std::string counts(int n)
    {
        // 32 hex digits and the terminating NUL: n = 2 gives 31 zeros and a 2. The same n always
        // gives the same post_id, which makes a repeat recognisable.
        char id[33];
        std::snprintf(id, sizeof id, "%032x", n);
        // Each post adds 1 to the same counter, so the stored total tells how many posts were
        // counted.
        return std::string(R"({"identifier":"outage","post_id":")") + id + R"(","data":{"2014-2-24":{"a":1}}})";
    }

    httplib::Result post(const std::string& body) { return server.client().Post("/analytics/", body, "application/json"); }
    httplib::Result registerDevice()
    {
        return server.client().Post("/tables/devices_android", {{"X-ZUMO-APPLICATION", ServerFixture::kAppKey}},
                                    R"({"identifier":"outage-token","language":"ru","device":"m","version":"1"})",
                                    "application/json");
    }

    ServerFixture server{{.backend = Backend::Postgres}};
};

} // namespace

TEST_F(PostgresOutage, PostsAre503WhileTheDatabaseIsDownAndStoredOnceItIsBack)
{
    ASSERT_EQ(post(counts(1))->status, 200);
    ASSERT_TRUE(server.postgres()->stop());

    for (int n : {2, 3}) {
        auto refused = post(counts(n));
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->status, 503);
        EXPECT_EQ(refused->body, kUnreachable);
    }
    auto device = registerDevice();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->status, 503);
    // The content does not need the database.
    EXPECT_EQ(server.client().Get("/lumetta/")->status, 200);

    ASSERT_TRUE(server.postgres()->start()) << server.postgres()->errors();
    // Post 2 is sent again, as the app does after any answer but 2xx; post 1 too, as after a
    // lost answer.
    for (int n : {2, 1}) {
        // Post 1 was stored before the outage, so it must be answered 200 again without being
        // counted again.
        auto res = post(counts(n));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << res->body;
    }
    EXPECT_EQ(registerDevice()->status, 201);
    // The log line follows the answer, so the log is complete only after the serving thread has
    // been joined.
    server.stop();
    // Post 3 was refused and never sent again; had it been stored, or post 1 counted twice, the
    // total would be 3.
    EXPECT_EQ(server.readBack().analyticsCount("outage", "2014-2-24", "a").value, 2) << "posts 1 and 2, once each";
    EXPECT_NE(server.log().find("analytics: could not store a post: "), std::string::npos) << server.log();
}

TEST_F(PostgresOutage, AServerStartedWhileTheDatabaseIsDownServesOnceItIsUp)
{
    server.stop();
    ASSERT_TRUE(server.postgres()->stop());
    std::ostringstream log;
    auto settings = server.settings;
    LumettaServer second(settings, log);
    std::string error;
    ASSERT_TRUE(second.open(&error)) << error;
    // serve() holds its thread until stop(), so the requests are made from this one.
    std::thread serving([&] { second.serve(); });
    httplib::Client client("127.0.0.1", second.port());
    EXPECT_EQ(client.Post("/analytics/", counts(7), "application/json")->status, 503);
    ASSERT_TRUE(server.postgres()->start()) << server.postgres()->errors();
    EXPECT_EQ(client.Post("/analytics/", counts(7), "application/json")->status, 200);
    second.stop();
    serving.join();

    const std::string text = log.str();
    // The URL as the log may show it: user, host, port and database, with no password.
    const std::string shown = "postgresql://lumetta@127.0.0.1:" + std::to_string(server.postgres()->port()) + "/"
        + server.databaseName();
    EXPECT_NE(text.find("database " + shown + " not reachable ("), std::string::npos) << text;
    EXPECT_NE(text.find(", db " + shown + ","), std::string::npos) << text;
    EXPECT_EQ(text.find(server.postgres()->password()), std::string::npos) << "the password reached the log";
}

TEST_F(PostgresOutage, AWrongPasswordIsNeverAcknowledgedNorShown)
{
    server.stop();
    writeFile(server.dir() / "wrong", "not-the-password\n");
    auto settings = server.settings;
    settings.dbPasswordFile = (server.dir() / "wrong").string();
    std::ostringstream log;
    LumettaServer wrong(settings, log);
    std::string error;
    ASSERT_TRUE(wrong.open(&error)) << error;
    std::thread serving([&] { wrong.serve(); });
    httplib::Client client("127.0.0.1", wrong.port());
    // PostgreSQL is up here, so the 503 comes from the refused login and not from an outage.
    auto res = client.Post("/analytics/", counts(9), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503);
    wrong.stop();
    serving.join();
    EXPECT_NE(log.str().find("password authentication failed"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find("not-the-password"), std::string::npos) << log.str();
    EXPECT_EQ(log.str().find(server.postgres()->password()), std::string::npos) << log.str();
}
