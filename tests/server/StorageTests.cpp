// The storage behind the two POST endpoints, as the studio's console reads it back, on both
// engines: sums over devices by day, registrations by day, the device tokens, and the promise
// that one post_id is stored once however many instances take it at the same moment.
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Database.h"
#include "ServerFixture.h"
#include "SqliteStorage.h"
#include "Storage.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;

namespace {

AnalyticsPost postOf(const std::string& body)
{
    std::string problem;
    auto post = parseAnalyticsPost(body, &problem);
    EXPECT_TRUE(post) << problem << ": " << body;
    return post ? *post : AnalyticsPost{};
}

DeviceRecord device(const std::string& token) { return {0, token, "ru", "Nexus 7", "12"}; }

class StorageTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override
    {
        if (!server.skipReason().empty())
            GTEST_SKIP() << server.skipReason();
        ASSERT_TRUE(server.running()) << server.error();
        // The storage is used as the console would, without the server in between.
        server.stop();
    }

    Storage& storage() { return server.readBack(); }

    // A statement in the engine's own SQL, for what no request can do (set a device's first
    // registration to a day in the past).
    void execute(const std::string& sqlite, const std::string& postgres)
    {
        std::string error;
        if (server.postgres()) {
            ASSERT_TRUE(server.postgres()->execute(server.databaseName(), postgres, &error)) << error;
            return;
        }
        Database db;
        ASSERT_TRUE(db.open(server.settings.dbPath, &error)) << error;
        ASSERT_TRUE(db.execute(sqlite.c_str())) << db.lastError();
    }

    ServerFixture server{{.backend = GetParam()}};
};

INSTANTIATE_TEST_SUITE_P(Engines, StorageTest, ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         backendParamName<::testing::TestParamInfo<Backend>>);

} // namespace

TEST_P(StorageTest, DailyCountsSumEveryDeviceAndOrderDaysAsDates)
{
    const std::string big = "9223372036854775000";
    for (const std::string& body : std::vector<std::string>{
             R"({"identifier":"dev-1","data":{"2014-2-9":{"a":1},"2014-10-1":{"a":2,"B":1},"2014-2-24":{"a":3}}})",
             R"({"identifier":"dev-2","data":{"2014-02-24":{"a":4},"2014-12-31":{"a":1},"2015-1-1":{"a":9}}})",
             R"({"identifier":"dev-3","data":{"2014-2-8":{"a":9},"2014-10-1":{"a":)" + big + "}}}",
             R"({"identifier":"dev-4","data":{"2014-10-1":{"a":)" + big + "}}}",
         }) {
        auto stored = storage().addAnalytics(postOf(body));
        ASSERT_TRUE(stored.ok()) << stored.why;
    }
    auto days = storage().dailyCounts("2014-02-09", "2014-12-31", 1000);
    ASSERT_TRUE(days.ok()) << days.why;
    // "2014-10-1" sorts before "2014-2-9" as text; as dates it comes after. Upper case sorts
    // before lower case, byte by byte, on both engines. A sum past 64 bits stays at the largest.
    const std::vector<DailyCount> expected = {
        {"2014-02-09", "a", 1},
        {"2014-02-24", "a", 7},
        {"2014-10-01", "B", 1},
        {"2014-10-01", "a", INT64_MAX},
        {"2014-12-31", "a", 1},
    };
    EXPECT_EQ(days.value, expected);

    auto oneDay = storage().dailyCounts("2014-02-24", "2014-02-24", 1000);
    ASSERT_TRUE(oneDay.ok());
    EXPECT_EQ(oneDay.value, (std::vector<DailyCount>{{"2014-02-24", "a", 7}}));
    auto none = storage().dailyCounts("2014-03-01", "2014-02-01", 1000);
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value.empty());

    // A limit counts the summed rows, not each device's: the first rows come whole.
    auto firstTwo = storage().dailyCounts("2014-02-09", "2014-12-31", 2);
    ASSERT_TRUE(firstTwo.ok()) << firstTwo.why;
    EXPECT_EQ(firstTwo.value, (std::vector<DailyCount>(expected.begin(), expected.begin() + 2)));
}

TEST_P(StorageTest, RangesWhoseEndsAreNotIsoDatesAreRefused)
{
    for (const char* end : {"2014-2-24", "2014-02-30", "2014-13-01", "24.02.2014", "", "2014-02-24'; --"}) {
        SCOPED_TRACE(end);
        EXPECT_EQ(storage().dailyCounts(end, "2014-12-31", 1000).outcome, Outcome::Failed);
        EXPECT_EQ(storage().dailyCounts("2014-01-01", end, 1000).outcome, Outcome::Failed);
        EXPECT_EQ(storage().registrationsPerDay(end, "2014-12-31").outcome, Outcome::Failed);
    }
}

TEST_P(StorageTest, RegistrationsCountEachDeviceOnItsFirstDay)
{
    for (const char* token : {"token-a", "token-b", "token-c"}) {
        auto stored = storage().upsertDevice(device(token));
        ASSERT_TRUE(stored.ok()) << stored.why;
    }
    execute("UPDATE devices_android SET created_at = '2014-02-24 23:30:00' WHERE identifier = 'token-a';"
            "UPDATE devices_android SET created_at = '2014-10-01 00:10:00' WHERE identifier = 'token-b'",
            "UPDATE devices_android SET created_at = '2014-02-24 23:30:00+00' WHERE identifier = 'token-a';"
            "UPDATE devices_android SET created_at = '2014-10-01 00:10:00+00' WHERE identifier = 'token-b'");
    // Registering again later keeps the first day and the id.
    auto first = storage().findDevice("token-a");
    ASSERT_TRUE(first.ok() && first.value);
    auto again = storage().upsertDevice({0, "token-a", "ru", "Nexus 10", "13"});
    ASSERT_TRUE(again.ok()) << again.why;
    EXPECT_EQ(again.value.id, first.value->id);
    EXPECT_EQ(again.value.device, "Nexus 10");

    auto days = storage().registrationsPerDay("2014-01-01", "2014-12-31");
    ASSERT_TRUE(days.ok()) << days.why;
    EXPECT_EQ(days.value, (std::vector<DayTotal>{{"2014-02-24", 1}, {"2014-10-01", 1}}));
    // token-c registered today.
    auto recent = storage().registrationsPerDay("2020-01-01", "9999-12-31");
    ASSERT_TRUE(recent.ok()) << recent.why;
    ASSERT_EQ(recent.value.size(), 1u);
    EXPECT_EQ(recent.value[0].count, 1);

    auto count = storage().deviceCount();
    ASSERT_TRUE(count.ok()) << count.why;
    EXPECT_EQ(count.value, 3);
    auto tokens = storage().deviceTokens();
    ASSERT_TRUE(tokens.ok()) << tokens.why;
    EXPECT_EQ(tokens.value, (std::vector<std::string>{"token-a", "token-b", "token-c"}));
}

TEST_P(StorageTest, OnePostIdIsStoredOnceWhenInstancesTakeItTogether)
{
    // Two storages on one database are two server instances; each post is sent to both at once,
    // as nginx may do when it retries a post whose first answer it did not see.
    auto settings = server.settings;
    std::string error;
    auto log = [](const std::string&) {};
    auto first = openStorage(settings, log, &error);
    auto second = openStorage(settings, log, &error);
    ASSERT_TRUE(first && second) << error;
    constexpr int kPosts = 40;
    auto bodyOf = [](int n) {
        char id[33];
        std::snprintf(id, sizeof id, "%032x", n + 1);
        return std::string(R"({"identifier":"twice","post_id":")") + id + R"(","data":{"2014-2-24":{"a":1,"e)"
            + std::to_string(n) + R"(":1}}})";
    };
    std::atomic<int> stored{0}, duplicates{0}, failed{0};
    auto send = [&](Storage& storage) {
        for (int n = 0; n < kPosts; ++n) {
            auto answer = storage.addAnalytics(postOf(bodyOf(n)));
            (answer.ok() ? (answer.value.duplicate ? duplicates : stored) : failed)++;
        }
    };
    std::thread a([&] { send(*first); });
    std::thread b([&] { send(*second); });
    a.join();
    b.join();
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(stored.load(), kPosts);
    EXPECT_EQ(duplicates.load(), kPosts);
    EXPECT_EQ(storage().analyticsCount("twice", "2014-2-24", "a").value, kPosts);
    for (int n = 0; n < kPosts; ++n)
        EXPECT_EQ(storage().analyticsCount("twice", "2014-2-24", "e" + std::to_string(n)).value, 1) << n;
}

TEST(SqliteStorage, AFileOfAnOlderServerOpensWithItsDaysAndDevices)
{
    TempDir dir;
    const std::string path = (dir.path() / "old.db").string();
    {
        // The tables as the server made them before days were kept as dates and devices' first
        // registration was kept.
        Database db;
        ASSERT_TRUE(db.open(path, nullptr));
        ASSERT_TRUE(db.execute("DROP TABLE analytics; DROP TABLE devices_android;"
                               "CREATE TABLE analytics (identifier TEXT NOT NULL, day TEXT NOT NULL, event TEXT NOT NULL,"
                               " count INTEGER NOT NULL, appname TEXT, platform TEXT,"
                               " updated_at TEXT NOT NULL DEFAULT (datetime('now')), PRIMARY KEY (identifier, day, event));"
                               "CREATE TABLE devices_android (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                               " identifier TEXT NOT NULL UNIQUE, language TEXT NOT NULL, device TEXT NOT NULL,"
                               " version TEXT NOT NULL, updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
                               "INSERT INTO analytics (identifier, day, event, count) VALUES"
                               " ('old', '2014-2-24', 'a', 2), ('old', '2014-10-1', 'a', 5);"
                               "INSERT INTO devices_android (identifier, language, device, version, updated_at) VALUES"
                               " ('old-token', 'ru', 'm', '1', '2014-03-01 12:00:00')"));
    }
    SqliteStorage storage;
    std::string error;
    ASSERT_TRUE(storage.open(path, &error)) << error;
    auto stored = storage.addAnalytics(postOf(R"({"identifier":"new","data":{"2014-2-24":{"a":1}}})"));
    ASSERT_TRUE(stored.ok()) << stored.why;
    auto days = storage.dailyCounts("2014-01-01", "2014-12-31", 1000);
    ASSERT_TRUE(days.ok()) << days.why;
    EXPECT_EQ(days.value, (std::vector<DailyCount>{{"2014-02-24", "a", 3}, {"2014-10-01", "a", 5}}));
    EXPECT_EQ(storage.analyticsCount("old", "2014-2-24", "a").value, 2);
    // The first registration was never recorded; the latest one stands in for it.
    auto registered = storage.registrationsPerDay("2014-01-01", "2014-12-31");
    ASSERT_TRUE(registered.ok()) << registered.why;
    EXPECT_EQ(registered.value, (std::vector<DayTotal>{{"2014-03-01", 1}}));
    ASSERT_TRUE(storage.upsertDevice(device("new-token")).ok());
    EXPECT_EQ(storage.deviceTokens().value, (std::vector<std::string>{"old-token", "new-token"}));
}
