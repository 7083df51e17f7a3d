// The console's read queries through the server's storage (its SQLite file), an old file included.
#include <limits>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "AnalyticsStore.h"
#include "Database.h"
#include "DayKey.h"
#include "DeviceTable.h"
#include "TestDir.h"
#include "SqliteStorage.h"
#include "UsageQueries.h"

using namespace lumetta::server;
using namespace lumetta::server::admin;
using lumetta::admin::testing::TestDir;

namespace {

// Counts go in through AnalyticsStore and devices through DeviceTable, and UsageQueries reads them
// back over the same open SqliteStorage. Each case has its own TestDir, declared ahead of the
// storage so that the storage is destroyed before the directory is removed. The last case builds
// its file with plain SQLite calls instead, opens it through SqliteStorage and finally looks into
// it with a bare Database.
struct Count {
    std::string day;   // as the app writes it
    std::string event;
    int64_t count;
};

// Stores one device's counts in a single add. A failed ASSERT here leaves only this helper, so the
// test itself carries on after it.
void post(AnalyticsStore& store, const std::string& device, const std::vector<Count>& counts)
{
    // Each row carries its day twice, as given and as isoDay returns it: the cases post 2014-2-24
    // and later ask for 2014-02-24.
    std::vector<AnalyticsCount> rows;
    for (const auto& c : counts)
        rows.push_back({c.day, isoDay(c.day).value_or(""), c.event, c.count});
    ASSERT_EQ(store.add({device, "Lumetta", "Android", std::nullopt, std::move(rows)}), AnalyticsStore::Result::Stored);
}

} // namespace

TEST(UsageQueries, DailyCountsAreSummedOverDevicesForTheDaysOfTheRange)
{
    TestDir dir;
    SqliteStorage storage;
    Database& db = storage.database();
    ASSERT_TRUE(storage.open(dir.file("server.db"), nullptr));
    AnalyticsStore store(db);
    post(store, "a", {{"2014-2-24", "Загрузка: x", 2}, {"2014-2-28", "Загрузка: x", 1}, {"2014-3-1", "Загрузка: x", 5}});
    // The 9 on 23 February falls a day before the range asked for below, as device a's 5 on 1
    // March falls after it, so neither may show in the results.
    post(store, "b", {{"2014-2-24", "Загрузка: x", 3}, {"2014-2-24", "Просмотр: x", 1}, {"2014-2-23", "Загрузка: x", 9}});

    auto rows = UsageQueries(storage).dailyCounts("2014-02-24", "2014-02-28", 100);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    EXPECT_EQ((*rows)[0].day, "2014-02-24");
    EXPECT_EQ((*rows)[0].event, "Загрузка: x");
    // Device a's 2 and device b's 3 for the same day and event become one row.
    EXPECT_EQ((*rows)[0].count, 5);
    EXPECT_EQ((*rows)[1].event, "Просмотр: x");
    EXPECT_EQ((*rows)[2].day, "2014-02-28");
    EXPECT_EQ((*rows)[2].count, 1);

    // The limit counts summed rows, not stored ones: the range has three and two come back.
    EXPECT_EQ(UsageQueries(storage).dailyCounts("2014-02-24", "2014-02-28", 2)->size(), 2u);
    // A range that runs backwards, or a day without its padding zero, gives no result at all,
    // which differs from an empty list.
    EXPECT_FALSE(UsageQueries(storage).dailyCounts("2014-02-28", "2014-02-24", 100));
    EXPECT_FALSE(UsageQueries(storage).dailyCounts("2014-2-24", "2014-02-28", 100));
}

TEST(UsageQueries, ASumOverDevicesBeyond64BitsStaysAtTheLargest)
{
    TestDir dir;
    SqliteStorage storage;
    Database& db = storage.database();
    ASSERT_TRUE(storage.open(dir.file("server.db"), nullptr));
    AnalyticsStore store(db);
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    post(store, "a", {{"2014-2-24", "Загрузка: x", kMost - 1}});
    // Each count fits in 64 bits, but the two together do not. The second event shows that a sum
    // held at the largest value leaves its neighbours alone.
    post(store, "b", {{"2014-2-24", "Загрузка: x", kMost - 1}, {"2014-2-24", "Просмотр: x", 4}});
    auto rows = UsageQueries(storage).dailyCounts("2014-02-24", "2014-02-24", 100);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].count, kMost);
    EXPECT_EQ((*rows)[1].count, 4);
}

TEST(UsageQueries, DevicesAreCountedListedAndDatedByTheirFirstRegistration)
{
    TestDir dir;
    SqliteStorage storage;
    Database& db = storage.database();
    ASSERT_TRUE(storage.open(dir.file("server.db"), nullptr));
    DeviceTable devices(db);
    for (const char* token : {"t1", "t2", "t1"})
        ASSERT_TRUE(devices.upsert({0, token, "ru", "Desktop", "1"}));
    UsageQueries queries(storage);
    // Three registrations but two devices, since the second t1 updates the row that is already
    // there.
    EXPECT_EQ(queries.deviceCount(), 2);
    EXPECT_EQ(queries.deviceTokens(), (std::vector<std::string>{"t1", "t2"}));
    // Dated in SQLite's own UTC clock; moved by hand to tell the days apart.
    ASSERT_TRUE(db.execute("UPDATE devices_android SET created_at = '2014-02-24 23:59:59' WHERE identifier = 't1'"));
    // The two devices are now one second apart across midnight, so a range ending on the 24th must
    // take t1 in its last second and leave t2 out.
    ASSERT_TRUE(db.execute("UPDATE devices_android SET created_at = '2014-02-25 00:00:00' WHERE identifier = 't2'"));
    auto perDay = queries.registrationsPerDay("2014-02-24", "2014-02-24");
    ASSERT_TRUE(perDay);
    ASSERT_EQ(perDay->size(), 1u);
    EXPECT_EQ((*perDay)[0].day, "2014-02-24");
    EXPECT_EQ((*perDay)[0].count, 1);
    EXPECT_EQ(queries.registrationsPerDay("2014-02-24", "2014-02-25")->size(), 2u);
}

TEST(UsageQueries, AFileFromBeforeRegistrationDatesOpensWithItsDevicesDatedByTheirLastRegistration)
{
    TestDir dir;
    const std::string path = dir.file("old.db");
    {
        sqlite3* old = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &old), SQLITE_OK);
        // This table has updated_at but no created_at, so the registration day looked up below can
        // only come from the updated_at value inserted here.
        ASSERT_EQ(sqlite3_exec(old,
                               "CREATE TABLE devices_android (id INTEGER PRIMARY KEY AUTOINCREMENT, identifier TEXT NOT NULL UNIQUE,"
                               " language TEXT NOT NULL, device TEXT NOT NULL, version TEXT NOT NULL,"
                               " updated_at TEXT NOT NULL DEFAULT (datetime('now')));"
                               "INSERT INTO devices_android (identifier, language, device, version, updated_at)"
                               " VALUES ('old-token', 'ru', 'Nexus 7', '3', '2014-02-20 10:00:00');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // The raw connection is closed before SqliteStorage opens the same file.
        sqlite3_close(old);
    }
    // The second round opens a file the first has already brought up to date, so opening must work
    // on both forms and keep the dates.
    for (int opening = 0; opening < 2; ++opening) {
        SqliteStorage storage;
        Database& db = storage.database();
        std::string error;
        ASSERT_TRUE(storage.open(path, &error)) << error;
        UsageQueries queries(storage);
        auto tokens = queries.deviceTokens();
        ASSERT_TRUE(tokens && !tokens->empty());
        EXPECT_EQ(tokens->front(), "old-token");
        auto perDay = queries.registrationsPerDay("2014-02-20", "2014-02-20");
        ASSERT_TRUE(perDay);
        ASSERT_EQ(perDay->size(), 1u);
        EXPECT_EQ((*perDay)[0].count, 1);
        // A device registering now into the old file is dated too.
        ASSERT_TRUE(DeviceTable(db).upsert({0, "new-token-" + std::to_string(opening), "ru", "Desktop", "1"}));
        // The old device plus one new token for each round so far: 2 in the first, 3 in the
        // second.
        EXPECT_EQ(queries.deviceCount(), 2 + opening);
    }
    Database db;
    ASSERT_TRUE(db.open(path, nullptr));
    // Declared before the statement, the lock is still held when the statement is destroyed.
    auto lock = db.lock();
    Statement undated(db, "SELECT COUNT(*) FROM devices_android WHERE created_at IS NULL");
    ASSERT_EQ(undated.step(), SQLITE_ROW);
    EXPECT_EQ(undated.columnInt(0), 0);
}
