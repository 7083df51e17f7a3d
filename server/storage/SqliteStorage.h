// The embedded engine: one SQLite file, for one server process. Requests take turns on its one
// connection, so SQLite's own locking never makes a post wait on another process.
//
//   SqliteStorage storage;
//   if (!storage.open("lumetta-server.db", &error)) ...;
#pragma once

#include <string>

#include "AnalyticsStore.h"
#include "Database.h"
#include "DeviceTable.h"
#include "Storage.h"

namespace lumetta::server {

class SqliteStorage final : public Storage {
public:
    SqliteStorage();

    // Opens or creates the file, and brings an older server's file up to date.
    bool open(const std::string& path, std::string* error);

    const char* engine() const override { return "sqlite"; }
    Answer<PostStored> addAnalytics(const AnalyticsPost& post) override;
    Answer<std::optional<int64_t>> analyticsCount(const std::string& identifier, const std::string& day,
                                                  const std::string& event) override;
    Answer<DeviceRecord> upsertDevice(const DeviceRecord& record) override;
    Answer<std::optional<DeviceRecord>> findDevice(const std::string& identifier) override;
    Answer<std::vector<DailyCount>> dailyCounts(const std::string& fromIso, const std::string& toIso,
                                                size_t limit) override;
    Answer<std::vector<DayTotal>> registrationsPerDay(const std::string& fromIso, const std::string& toIso) override;
    Answer<int64_t> deviceCount() override;
    Answer<std::vector<std::string>> deviceTokens() override;

    // The file itself, for tests that make it fail as a full disk would.
    Database& database() { return m_db; }

private:
    Database m_db;
    AnalyticsStore m_analytics;
    DeviceTable m_devices;
};

} // namespace lumetta::server
