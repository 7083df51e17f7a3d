// The shared engine: PostgreSQL through libpq, for several server instances at once. Every
// instance keeps a small pool of connections; a post is one transaction, and its post_id's row
// is what makes a second instance's copy of the same post find it stored.
//
//   PostgresStorage storage({.target = *postgresTarget(url, passwordFile, &error), .size = 4});
//   storage.connect(&why);   // false: not reachable yet; the pool keeps trying at each request
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "PgPool.h"
#include "Storage.h"

namespace lumetta::server {

class PostgresStorage final : public Storage {
public:
    explicit PostgresStorage(PgPool::Options options);

    // Makes one connection now (and the tables, when they are missing), so that a server
    // starting beside a database that is down can say so; the storage works without it.
    bool connect(std::string* why);

    const char* engine() const override { return "postgresql"; }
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

private:
    bool prepareConnection(pg_conn* connection, std::string* why);

    std::mutex m_schemaMutex;
    std::atomic<bool> m_schemaReady{false};
    PgPool m_pool;
};

} // namespace lumetta::server
