// The console's read queries, the only way its pages reach the database: the server's storage
// (SQLite or PostgreSQL), its answers turned into what a page shows or a refusal.
//
//   UsageQueries queries(storage);
//   auto rows = queries.dailyCounts("2014-02-01", "2014-02-28", 100000);   // summed over devices
//   auto total = queries.deviceCount();
//
// Days are ISO dates in both directions ("2014-02-24"), whatever form the app's day keys are
// stored in. Every function answers none when the database fails or a range is bad.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "storage/Storage.h"

namespace lumetta::server::admin {

using server::DailyCount;
using server::DayTotal;
using server::saturatingAdd;

class UsageQueries {
public:
    explicit UsageQueries(Storage& storage)
        : m_storage(storage)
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
    Storage& m_storage;
};

} // namespace lumetta::server::admin
