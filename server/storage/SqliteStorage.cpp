/*
 * Answers each storage call from one SQLite database shared by two table helpers and the console
 * queries below. Posts, single counts and device records go through the helpers, whose results are
 * wrapped as an Answer; the console's reads run their own SQL here. Such a read takes the database
 * lock before it makes its Statement and keeps it until the rows, or the error text, have been
 * copied out. Refusals and errors come back as Failed; nothing here reports Unavailable.
 */
#include "SqliteStorage.h"

#include <sqlite3.h>

#include "DayKey.h"

namespace lumetta::server {

// Both helpers are given m_db, so it must stay declared before them in the class: members are
// built in that order and destroyed in reverse.
SqliteStorage::SqliteStorage()
    : m_analytics(m_db)
    , m_devices(m_db)
{
}

bool SqliteStorage::open(const std::string& path, std::string* error) { return m_db.open(path, error); }

Answer<PostStored> SqliteStorage::addAnalytics(const AnalyticsPost& post)
{
    std::string why;
    switch (m_analytics.add(post, &why)) {
    case AnalyticsStore::Result::Stored:
        return okAnswer(PostStored{false});
    // A post seen before is still Ok, so a client that sends it again gets success; only the flag
    // differs.
    case AnalyticsStore::Result::AlreadyStored:
        return okAnswer(PostStored{true});
    case AnalyticsStore::Result::Failed:
        break;
    }
    return failedAnswer<PostStored>(why);
}

Answer<std::optional<int64_t>> SqliteStorage::analyticsCount(const std::string& identifier, const std::string& day,
                                                             const std::string& event)
{
    return okAnswer(m_analytics.count(identifier, day, event));
}

Answer<DeviceRecord> SqliteStorage::upsertDevice(const DeviceRecord& record)
{
    if (auto stored = m_devices.upsert(record))
        return okAnswer(*stored);
    auto lock = m_db.lock();
    return failedAnswer<DeviceRecord>(m_db.lastError());
}

Answer<std::optional<DeviceRecord>> SqliteStorage::findDevice(const std::string& identifier)
{
    return okAnswer(m_devices.find(identifier));
}

Answer<std::vector<DailyCount>> SqliteStorage::dailyCounts(const std::string& fromIso, const std::string& toIso,
                                                           size_t limit)
{
    // Checked before any SQL, because BETWEEN compares these ends as text, which matches date
    // order only for full YYYY-MM-DD values.
    if (!isIsoDay(fromIso) || !isIsoDay(toIso))
        return failedAnswer<std::vector<DailyCount>>("a day range's ends must be dates as YYYY-MM-DD");
    auto lock = m_db.lock();
    // Summed here rather than by SQL: SQLite's sum() stops with an error where the counts of many
    // devices pass a 64-bit integer, and the sum must stay at the largest one instead.
    Statement st(m_db, "SELECT day_date, event, count FROM analytics WHERE day_date BETWEEN ?1 AND ?2 "
                       "ORDER BY day_date, event");
    st.bind(1, fromIso);
    st.bind(2, toIso);
    std::vector<DailyCount> rows;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        DailyCount row{st.columnText(0), st.columnText(1), st.columnInt(2)};
        // Relies on ORDER BY to bring all devices' rows for one day and event together. With limit
        // 1, counts 3 and 4 for one pair merge into 7, and the next pair ends the loop: the limit
        // is tested only for a new pair, so the last one kept is still summed in full.
        if (!rows.empty() && rows.back().day == row.day && rows.back().event == row.event)
            rows.back().count = saturatingAdd(rows.back().count, row.count);
        else if (rows.size() < limit)
            rows.push_back(std::move(row));
        else
            break;
    }
    // SQLITE_ROW here means the limit ended the loop early, which is not an error.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return failedAnswer<std::vector<DailyCount>>(m_db.lastError());
    return okAnswer(std::move(rows));
}

Answer<std::vector<DayTotal>> SqliteStorage::registrationsPerDay(const std::string& fromIso, const std::string& toIso)
{
    if (!isIsoDay(fromIso) || !isIsoDay(toIso))
        return failedAnswer<std::vector<DayTotal>>("a day range's ends must be dates as YYYY-MM-DD");
    auto lock = m_db.lock();
    // created_at is cut to its date before both the filter and the grouping. A day without
    // registrations gives no row, not a zero.
    Statement st(m_db, "SELECT date(created_at) AS day, count(*) FROM devices_android "
                       "WHERE date(created_at) BETWEEN ?1 AND ?2 GROUP BY day ORDER BY day");
    st.bind(1, fromIso);
    st.bind(2, toIso);
    std::vector<DayTotal> rows;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        rows.push_back({st.columnText(0), st.columnInt(1)});
    // This loop has no early exit, so any end but SQLITE_DONE is an error, and the rows read so
    // far are dropped.
    if (rc != SQLITE_DONE)
        return failedAnswer<std::vector<DayTotal>>(m_db.lastError());
    return okAnswer(std::move(rows));
}

Answer<int64_t> SqliteStorage::deviceCount()
{
    auto lock = m_db.lock();
    Statement st(m_db, "SELECT count(*) FROM devices_android");
    // A bare count(*) gives one row even for an empty table, so a missing row means an error and 0
    // is a real answer.
    if (st.step() != SQLITE_ROW)
        return failedAnswer<int64_t>(m_db.lastError());
    return okAnswer(st.columnInt(0));
}

Answer<std::vector<std::string>> SqliteStorage::deviceTokens()
{
    auto lock = m_db.lock();
    // A known token keeps its id when it registers again, so ordering by id gives the order of
    // first registration.
    Statement st(m_db, "SELECT identifier FROM devices_android ORDER BY id");
    std::vector<std::string> tokens;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW)
        tokens.push_back(st.columnText(0));
    if (rc != SQLITE_DONE)
        return failedAnswer<std::vector<std::string>>(m_db.lastError());
    return okAnswer(std::move(tokens));
}

} // namespace lumetta::server
