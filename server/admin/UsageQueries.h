// The console's read queries, the only way its pages reach the database.
//
//   UsageQueries queries(db);
//   auto rows = queries.dailyCounts("2014-02-01", "2014-02-28", 100000);   // summed over devices
//   auto total = queries.deviceCount();
//
// Days are ISO dates in both directions ("2014-02-24"), whatever form the app's day keys are
// stored in. Every function answers none when the database fails.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Database.h"

namespace lumetta::server::admin {

// Counts are summed over devices and days; a sum that would pass 2^63 - 1 is held there, as the
// server holds a single count.
inline int64_t saturatingAdd(int64_t a, int64_t b)
{
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    return b > kMost - a ? kMost : a + b;
}

struct DailyCount {
    std::string day;   // ISO
    std::string event;
    int64_t count = 0;
};

struct DayTotal {
    std::string day;   // ISO, UTC for registrations
    int64_t count = 0;
};

class UsageQueries {
public:
    explicit UsageQueries(Database& db)
        : m_db(db)
    {
    }

    // Rows of the days from..to (both included, both ISO) ordered by day and event, at most
    // `limit` of them; none for a bad or reversed range.
    std::optional<std::vector<DailyCount>> dailyCounts(const std::string& from, const std::string& to, size_t limit);
    // Devices first registered on each day from..to; days without any are left out.
    std::optional<std::vector<DayTotal>> registrationsPerDay(const std::string& from, const std::string& to);
    std::optional<int64_t> deviceCount();
    std::optional<std::vector<std::string>> deviceTokens();

private:
    Database& m_db;
};

} // namespace lumetta::server::admin
