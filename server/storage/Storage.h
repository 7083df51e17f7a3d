// Where the server keeps what the app posts: the analytics counts with their post_ids and the
// push device table, and what the studio's console reads back. Two engines stand behind it:
// SQLite, one file for one process (the default), and PostgreSQL, shared by several instances.
//
//   auto storage = openStorage(settings, log, &error);     // see OpenStorage.h
//   switch (storage->addAnalytics(post, &why).outcome) { case Outcome::Ok: ...200 }
//   auto days = storage->dailyCounts("2014-02-01", "2014-02-28", 100000);
//   if (days.ok()) for (auto& row : days.value) ...;
//
// Every call is safe from several threads at once. An outcome says how the request that asked
// should be answered: Ok, Failed (500: the database refused or a commit failed) or Unavailable
// (503: the database cannot be reached now; try again later). Nothing that is not Ok was
// stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "AnalyticsStore.h"
#include "DeviceTable.h"

namespace lumetta::server {

enum class Outcome { Ok, Failed, Unavailable };

template <class T>
struct Answer {
    Outcome outcome = Outcome::Failed;
    T value{};
    std::string why;   // the database's reason when not Ok, for the log (never holds a secret)

    bool ok() const { return outcome == Outcome::Ok; }
};

template <class T>
Answer<T> okAnswer(T value)
{
    return {Outcome::Ok, std::move(value), {}};
}

template <class T>
Answer<T> failedAnswer(std::string why)
{
    return {Outcome::Failed, T{}, std::move(why)};
}

// Counts are held at the largest 64-bit integer rather than wrapping past it.
inline int64_t saturatingAdd(int64_t a, int64_t b) { return a > INT64_MAX - b ? INT64_MAX : a + b; }

// A post is Ok once it has committed; `duplicate` says its post_id had been stored before, so
// nothing was added this time.
struct PostStored {
    bool duplicate = false;
};

// One row of the per-day sums over every device, day as ISO "YYYY-MM-DD".
struct DailyCount {
    std::string day;
    std::string event;
    int64_t count = 0;

    bool operator==(const DailyCount&) const = default;
};

// Devices first registered on a day (UTC), day as ISO "YYYY-MM-DD".
struct DayTotal {
    std::string day;
    int64_t count = 0;

    bool operator==(const DayTotal&) const = default;
};

class Storage {
public:
    virtual ~Storage() = default;

    // "sqlite" or "postgresql", for the log.
    virtual const char* engine() const = 0;

    // All rows of the post or none; a count that would pass the largest 64-bit integer stays at
    // it. The same identifier's same post_id is stored once, whichever instance took it.
    virtual Answer<PostStored> addAnalytics(const AnalyticsPost& post) = 0;
    // One device's count of one event on one day (the day as the app writes it); none when absent.
    virtual Answer<std::optional<int64_t>> analyticsCount(const std::string& identifier, const std::string& day,
                                                          const std::string& event) = 0;

    // The record as stored, with its id; a known token keeps its id and first registration day.
    virtual Answer<DeviceRecord> upsertDevice(const DeviceRecord& record) = 0;
    virtual Answer<std::optional<DeviceRecord>> findDevice(const std::string& identifier) = 0;

    // For the studio's console. Days are ISO dates, both ends included; a range whose ends are
    // not real dates is Failed. Rows come ordered by day (as a date), then event (bytewise), at
    // most `limit` of them: any device may post events of its own naming, so their number is
    // the posters' choice.
    virtual Answer<std::vector<DailyCount>> dailyCounts(const std::string& fromIso, const std::string& toIso,
                                                        size_t limit) = 0;
    virtual Answer<std::vector<DayTotal>> registrationsPerDay(const std::string& fromIso, const std::string& toIso) = 0;
    virtual Answer<int64_t> deviceCount() = 0;
    // Every registered device token, in the order of first registration.
    virtual Answer<std::vector<std::string>> deviceTokens() = 0;
};

} // namespace lumetta::server
