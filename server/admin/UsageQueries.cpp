#include "UsageQueries.h"

#include <limits>
#include <map>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "CivilDay.h"

namespace lumetta::server::admin {

namespace {

struct Range {
    int64_t first;
    int64_t last;
};

std::optional<Range> rangeOf(const std::string& from, const std::string& to)
{
    auto first = civilDayFromIso(from);
    auto last = civilDayFromIso(to);
    if (!first || !last || *first > *last)
        return std::nullopt;
    return Range{*first, *last};
}

} // namespace

std::optional<std::vector<DailyCount>> UsageQueries::dailyCounts(const std::string& from, const std::string& to,
                                                                 size_t limit)
{
    auto range = rangeOf(from, to);
    if (!range)
        return std::nullopt;
    // The app's day keys of the range, matched as stored: they do not sort as dates.
    nlohmann::json keys = nlohmann::json::array();
    for (int64_t day = range->first; day <= range->last; ++day)
        keys.push_back(appDayKey(day));
    const std::string keyList = keys.dump();

    auto lock = m_db.lock();
    // Each device's count stays below 2^63, but a sum over devices may not; SQLite's SUM then
    // fails, and the rows are summed here instead, held at the largest value.
    std::map<std::pair<int64_t, std::string>, int64_t> sums;
    {
        Statement st(m_db, "SELECT day, event, SUM(count) FROM analytics "
                           "WHERE day IN (SELECT value FROM json_each(?1)) GROUP BY day, event LIMIT ?2");
        st.bind(1, keyList);
        st.bind(2, static_cast<int64_t>(limit));
        int rc = SQLITE_ERROR;
        while ((rc = st.step()) == SQLITE_ROW)
            if (auto day = civilDayFromAppKey(st.columnText(0)))
                sums[{*day, st.columnText(1)}] = st.columnInt(2);
        if (rc != SQLITE_DONE) {
            sums.clear();
            Statement rows(m_db, "SELECT day, event, count FROM analytics WHERE day IN (SELECT value FROM json_each(?1))");
            rows.bind(1, keyList);
            while ((rc = rows.step()) == SQLITE_ROW)
                if (auto day = civilDayFromAppKey(rows.columnText(0))) {
                    std::pair<int64_t, std::string> key{*day, rows.columnText(1)};
                    auto it = sums.find(key);
                    if (it != sums.end())
                        it->second = saturatingAdd(it->second, rows.columnInt(2));
                    else if (sums.size() < limit)
                        sums.emplace(std::move(key), rows.columnInt(2));
                }
            if (rc != SQLITE_DONE)
                return std::nullopt;
        }
    }
    std::vector<DailyCount> out;
    out.reserve(sums.size());
    for (auto& [key, count] : sums)
        out.push_back({isoText(key.first), key.second, count});
    return out;
}

std::optional<std::vector<DayTotal>> UsageQueries::registrationsPerDay(const std::string& from, const std::string& to)
{
    auto range = rangeOf(from, to);
    if (!range)
        return std::nullopt;
    auto lock = m_db.lock();
    Statement st(m_db, "SELECT date(created_at) AS day, COUNT(*) FROM devices_android "
                       "WHERE created_at >= ?1 AND created_at < ?2 GROUP BY day ORDER BY day");
    st.bind(1, isoText(range->first));
    st.bind(2, isoText(range->last + 1));
    std::vector<DayTotal> out;
    int rc = SQLITE_ERROR;
    while ((rc = st.step()) == SQLITE_ROW)
        out.push_back({st.columnText(0), st.columnInt(1)});
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return out;
}

std::optional<int64_t> UsageQueries::deviceCount()
{
    auto lock = m_db.lock();
    Statement st(m_db, "SELECT COUNT(*) FROM devices_android");
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return st.columnInt(0);
}

std::optional<std::vector<std::string>> UsageQueries::deviceTokens()
{
    auto lock = m_db.lock();
    Statement st(m_db, "SELECT identifier FROM devices_android ORDER BY id");
    std::vector<std::string> out;
    int rc = SQLITE_ERROR;
    while ((rc = st.step()) == SQLITE_ROW)
        out.push_back(st.columnText(0));
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return out;
}

} // namespace lumetta::server::admin
