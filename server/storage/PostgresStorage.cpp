/*
 * Stores analytics counts and device records in PostgreSQL through a pool of connections. Each
 * operation passes a function to withConnection(), which lends it a connection; the function runs
 * its SQL with run(), reads the rows through Result, and turns an error into an answer with
 * failure(). The tables are created by prepareConnection(), which the pool calls on new
 * connections before lending them, so an operation can rely on the schema. Day ranges are checked
 * before a connection is taken.
 */
#include "PostgresStorage.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <memory>
#include <utility>

#include <libpq-fe.h>

#include "DayKey.h"

namespace lumetta::server {

namespace {

// Taken by every instance that makes the tables, so that instances starting together do not
// race each other's CREATE statements.
constexpr const char* kSchema = R"sql(
BEGIN;
SET LOCAL client_min_messages = warning;
SELECT pg_advisory_xact_lock(7461726);
CREATE TABLE IF NOT EXISTS analytics (
    identifier TEXT NOT NULL,
    day        TEXT NOT NULL,
    day_date   DATE NOT NULL,
    event      TEXT NOT NULL,
    count      BIGINT NOT NULL,
    appname    TEXT,
    platform   TEXT,
    updated_at TIMESTAMPTZ NOT NULL DEFAULT now(),
    PRIMARY KEY (identifier, day, event)
);
CREATE INDEX IF NOT EXISTS analytics_by_day_date ON analytics (day_date);
CREATE TABLE IF NOT EXISTS devices_android (
    id         BIGSERIAL PRIMARY KEY,
    identifier TEXT NOT NULL UNIQUE,
    language   TEXT NOT NULL,
    device     TEXT NOT NULL,
    version    TEXT NOT NULL,
    created_at TIMESTAMPTZ NOT NULL DEFAULT now(),
    updated_at TIMESTAMPTZ NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS devices_by_created_at ON devices_android (created_at);
CREATE TABLE IF NOT EXISTS analytics_posts (
    identifier  TEXT NOT NULL,
    post_id     TEXT NOT NULL,
    received_at TIMESTAMPTZ NOT NULL DEFAULT now(),
    PRIMARY KEY (identifier, post_id)
);
COMMIT;
)sql";

// Rows of one post go in statements of this many, well inside libpq's 65535 parameters.
constexpr size_t kRowsPerStatement = 500;

// Owns one libpq result and frees it on destruction. libpq may return null, for instance when out
// of memory; commandOk() and tuplesOk() are then false and rows() is 0, but text() and number()
// need a real result and a row and column within it.
class Result {
public:
    explicit Result(PGresult* result)
        : m_result(result, PQclear)
    {
    }
    PGresult* get() const { return m_result.get(); }
    bool commandOk() const { return m_result && PQresultStatus(m_result.get()) == PGRES_COMMAND_OK; }
    bool tuplesOk() const { return m_result && PQresultStatus(m_result.get()) == PGRES_TUPLES_OK; }
    int rows() const { return m_result ? PQntuples(m_result.get()) : 0; }
    // The length comes from libpq instead of a search for the terminator. SQL NULL reads as an
    // empty string here.
    std::string text(int row, int column) const
    {
        return std::string(PQgetvalue(m_result.get(), row, column),
                           static_cast<size_t>(PQgetlength(m_result.get(), row, column)));
    }
    // Values arrive as decimal text, so "42" is parsed to 42. Text that is no number, or one too
    // large for 64 bits, leaves 0.
    int64_t number(int row, int column) const
    {
        int64_t value = 0;
        const char* begin = PQgetvalue(m_result.get(), row, column);
        std::from_chars(begin, begin + PQgetlength(m_result.get(), row, column), value);
        return value;
    }

private:
    std::unique_ptr<PGresult, decltype(&PQclear)> m_result;
};

// Text parameters only, typed as text so that one a statement leaves unused is no error; a
// null pointer is SQL NULL.
Result run(pg_conn* connection, const std::string& sql, const std::vector<const char*>& params = {})
{
    // Since each parameter is declared as text, a statement that needs another type has to cast
    // it, as in $3::bigint. The final 0 asks for results as text too, which Result relies on.
    constexpr unsigned kTextType = 25;
    std::vector<unsigned> types(params.size(), kTextType);
    return Result(PQexecParams(connection, sql.c_str(), static_cast<int>(params.size()), types.data(), params.data(),
                               nullptr, nullptr, 0));
}

// Why a statement failed, and whether the database is gone (503) or refused it (500). A
// transaction left open is rolled back, so the connection can serve the next request.
template <class T>
Answer<T> failure(PgPool::Lease& lease, const Result& result)
{
    // This pointer is valid only until discard() below, which closes the connection; the message
    // is therefore collected first. The caller must return the answer without using the lease
    // again.
    pg_conn* connection = lease.connection();
    // A result can carry no message of its own, for example when the statement worked but gave an
    // unexpected number of rows. The connection's message is then tried instead.
    std::string why = pgOneLine(result.get() ? PQresultErrorMessage(result.get()) : PQerrorMessage(connection));
    if (why.empty())
        why = pgOneLine(PQerrorMessage(connection));
    // Errors raised by libpq itself have no SQLSTATE. The code is then empty and matches neither
    // prefix, so the connection status alone decides.
    const char* state = result.get() ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    const std::string code = state ? state : "";
    // Class 08 is a lost connection, 57P a shutting-down or restarting server.
    const bool gone = PQstatus(connection) != CONNECTION_OK || code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0;
    // "57P01" starts with 57P, so the connection is dropped and the answer is Unavailable.
    // "23505", a duplicate key, is Failed and the connection is kept.
    if (gone) {
        lease.discard();
        return {Outcome::Unavailable, T{}, why};
    }
    // After an error inside BEGIN the server refuses further statements until the transaction
    // ends, and the pool closes connections that are not idle. Rolling back here saves a
    // reconnect.
    if (PQtransactionStatus(connection) != PQTRANS_IDLE)
        PQclear(PQexec(connection, "ROLLBACK"));
    return {Outcome::Failed, T{}, why};
}

template <class T, class Work>
Answer<T> withConnection(PgPool& pool, Work work)
{
    std::string why;
    // The lease lives until work has returned, so the slot goes back on every way out, early
    // returns included.
    auto lease = pool.acquire(&why);
    if (!lease)
        return {Outcome::Unavailable, T{}, why};
    return work(*lease);
}

template <class T>
Answer<T> badRange()
{
    return failedAnswer<T>("a day range's ends must be dates as YYYY-MM-DD");
}

} // namespace

// Sets its own onConnect hook, replacing one already in the options, before the pool takes them.
// The hook captures this, which works because the pool opens no connection while it is being
// built; the first call comes from a later acquire(). This also ties the hook to this object's
// address.
PostgresStorage::PostgresStorage(PgPool::Options options)
    : m_pool([&] {
        options.onConnect = [this](pg_conn* connection, std::string* why) { return prepareConnection(connection, why); };
        return std::move(options);
    }())
{
}

// Creates the tables once for this object. The flag is read without the mutex first, so later
// connections pass at no cost, and again under it, because another thread may have finished the
// work during the wait. After a failure the flag stays false: the pool drops this connection and
// the next new one tries again.
bool PostgresStorage::prepareConnection(pg_conn* connection, std::string* why)
{
    if (m_schemaReady.load())
        return true;
    std::lock_guard lock(m_schemaMutex);
    if (m_schemaReady.load())
        return true;
    // PQexec runs the whole script and returns the result of its last statement, or of the first
    // that failed, so one check covers it all.
    Result made(PQexec(connection, kSchema));
    if (!made.commandOk()) {
        if (why)
            *why = "cannot create tables: " + pgOneLine(PQerrorMessage(connection));
        return false;
    }
    m_schemaReady.store(true);
    return true;
}

// The lease is dropped at once, but its connection stays in the pool for the first request.
bool PostgresStorage::connect(std::string* why) { return m_pool.acquire(why).has_value(); }

// Merges the post's counts by day and event, then writes them in batches through one connection. A
// post with an id is first claimed in analytics_posts; if that id is already there for the
// identifier, nothing is added and the answer is PostStored{true}. Claim and counts share one
// transaction, so a failure undoes both and the same post can be sent again.
Answer<PostStored> PostgresStorage::addAnalytics(const AnalyticsPost& post)
{
    // One row per (day, event), in one order for every post: two posts of one device that
    // share rows then take their locks in the same order and never deadlock.
    std::map<std::pair<std::string, std::string>, std::pair<std::string, int64_t>> rows;
    for (const auto& count : post.counts) {
        // Two counts of 3 and 4 for the same day and event become one row of 7. Merging is
        // required, not just thrifty: PostgreSQL rejects an ON CONFLICT DO UPDATE that meets the
        // same row twice in one statement. The first entry's isoDay is kept.
        auto [it, added] = rows.try_emplace({count.day, count.event}, count.isoDay, count.count);
        if (!added)
            it->second.second = saturatingAdd(it->second.second, count.count);
    }
    // A post of up to kRowsPerStatement rows is one statement, and so its own transaction: one
    // round trip that claims the post_id and adds the counts only when the claim was new. A
    // larger post is several statements in one transaction.
    const bool several = rows.size() > kRowsPerStatement;
    return withConnection<PostStored>(m_pool, [&](PgPool::Lease& lease) -> Answer<PostStored> {
        pg_conn* connection = lease.connection();
        if (several) {
            Result begin = run(connection, "BEGIN");
            if (!begin.commandOk())
                return failure<PostStored>(lease, begin);
        }
        auto next = rows.begin();
        std::vector<std::string> counts;
        bool first = true;
        // The body runs at least once, so that a post without any counts still records its id.
        do {
            // Later batches need no claim of their own: they are reached only when the first one
            // was new, and they run in the same transaction.
            const bool claims = first && post.postId;
            // $1 to $4 have the same place in every batch, and $4 is NULL when nothing is claimed.
            // The row values follow from $5 on. A full batch thus has 4 + 500 * 4 = 2004
            // parameters.
            std::vector<const char*> params = {post.identifier.c_str(), post.appname ? post.appname->c_str() : nullptr,
                                               post.platform ? post.platform->c_str() : nullptr,
                                               claims ? post.postId->c_str() : nullptr};
            std::string values;
            counts.clear();
            // params keeps pointers into these strings. Without the reserved room a push_back
            // could move them, and short strings store their text inside the object itself, so the
            // earlier pointers would dangle.
            counts.reserve(kRowsPerStatement);
            for (size_t n = 0; n < kRowsPerStatement && next != rows.end(); ++n, ++next) {
                // With the four fixed parameters in place, the first row gets "($5, $6, $7, $8)"
                // and the second ", ($9, $10, $11, $12)".
                const size_t at = params.size() + 1;
                values += (n ? ", ($" : "($") + std::to_string(at) + ", $" + std::to_string(at + 1) + ", $"
                    + std::to_string(at + 2) + ", $" + std::to_string(at + 3) + ")";
                counts.push_back(std::to_string(next->second.second));
                // The order day, day_date, event, count must match the column list of v in the
                // statement below.
                params.push_back(next->first.first.c_str());
                params.push_back(next->second.first.c_str());
                params.push_back(next->first.second.c_str());
                params.push_back(counts.back().c_str());
            }
            std::string sql = "WITH ";
            if (claims)
                sql += "claim AS (INSERT INTO analytics_posts (identifier, post_id) VALUES ($1, $4) "
                       "ON CONFLICT DO NOTHING RETURNING 1), ";
            // VALUES needs at least one row, so a post without counts gets a stored part that
            // selects nothing.
            if (values.empty()) {
                sql += "stored AS (SELECT 1 WHERE false) ";
            } else {
                // The parameters are text, hence the casts to date and bigint. When claiming, the
                // EXISTS condition leaves no rows to insert unless the claim has just added its
                // own.
                sql += "stored AS (INSERT INTO analytics (identifier, appname, platform, day, day_date, event, count) "
                       "SELECT $1, $2, $3, v.day, v.day_date::date, v.event, v.count::bigint FROM (VALUES "
                    + values + ") AS v (day, day_date, event, count) ";
                if (claims)
                    sql += "WHERE EXISTS (SELECT 1 FROM claim) ";
                // The comparison is made by subtraction because adding first could overflow and
                // fail the statement. With 9223372036854775805 stored and 5 arriving, the stored
                // value exceeds 9223372036854775802, so the count is held at the maximum. A post
                // without appname or platform keeps the stored one.
                sql += "ON CONFLICT (identifier, day, event) DO UPDATE SET "
                       "count = CASE WHEN analytics.count > 9223372036854775807 - excluded.count "
                       "THEN 9223372036854775807 ELSE analytics.count + excluded.count END, "
                       "appname = COALESCE(excluded.appname, analytics.appname), "
                       "platform = COALESCE(excluded.platform, analytics.platform), "
                       "day_date = excluded.day_date, updated_at = now() RETURNING 1) ";
            }
            // PostgreSQL carries out an INSERT in a WITH part even when the main query does not
            // read it, so stored needs no mention here. The one row returned holds 1 for a new
            // claim and 0 for a known id.
            sql += claims ? "SELECT (SELECT count(*) FROM claim)" : "SELECT 1";
            Result st = run(connection, sql, params);
            if (!st.tuplesOk() || st.rows() != 1)
                return failure<PostStored>(lease, st);
            // A known id has changed nothing so far. The single statement has already ended its
            // own transaction, while the larger form still has one open that must be closed before
            // the connection goes back.
            if (claims && st.number(0, 0) == 0) {
                if (several) {
                    Result rollback = run(connection, "ROLLBACK");
                    if (!rollback.commandOk())
                        return failure<PostStored>(lease, rollback);
                }
                return okAnswer(PostStored{true});
            }
            first = false;
        } while (next != rows.end());
        if (!several)
            return okAnswer(PostStored{false});
        // COMMIT is where a deferred check or a full disk shows; a transaction that had failed
        // answers ROLLBACK here, which is no commit either.
        Result commit = run(connection, "COMMIT");
        if (!commit.commandOk() || std::string(PQcmdStatus(commit.get())) != "COMMIT") {
            // The server accepted the command but answered with ROLLBACK, so there is no error
            // message to pass on and a fixed text is used.
            if (commit.commandOk())
                return {Outcome::Failed, PostStored{}, "the transaction was rolled back"};
            return failure<PostStored>(lease, commit);
        }
        return okAnswer(PostStored{false});
    });
}

Answer<std::optional<int64_t>> PostgresStorage::analyticsCount(const std::string& identifier, const std::string& day,
                                                               const std::string& event)
{
    using Count = std::optional<int64_t>;
    return withConnection<Count>(m_pool, [&](PgPool::Lease& lease) -> Answer<Count> {
        Result st = run(lease.connection(),
                        "SELECT count FROM analytics WHERE identifier = $1 AND day = $2 AND event = $3",
                        {identifier.c_str(), day.c_str(), event.c_str()});
        if (!st.tuplesOk())
            return failure<Count>(lease, st);
        // No row gives an empty optional, which callers can tell from a stored count of 0.
        return okAnswer(st.rows() ? Count(st.number(0, 0)) : Count());
    });
}

namespace {

// Reads row 0, which must exist, with the columns in the order id, identifier, language, device,
// version. The SELECT and RETURNING lists of its callers have to keep that order.
DeviceRecord deviceFrom(const Result& st)
{
    return DeviceRecord{st.number(0, 0), st.text(0, 1), st.text(0, 2), st.text(0, 3), st.text(0, 4)};
}

} // namespace

Answer<DeviceRecord> PostgresStorage::upsertDevice(const DeviceRecord& record)
{
    return withConnection<DeviceRecord>(m_pool, [&](PgPool::Lease& lease) -> Answer<DeviceRecord> {
        // A known identifier keeps its id and created_at, so a device that reports again is not
        // counted as a new registration. RETURNING yields the row after an insert and after an
        // update alike, hence the check for exactly one.
        Result st = run(lease.connection(),
                        "INSERT INTO devices_android (identifier, language, device, version) VALUES ($1, $2, $3, $4) "
                        "ON CONFLICT (identifier) DO UPDATE SET language = excluded.language, "
                        "device = excluded.device, version = excluded.version, updated_at = now() "
                        "RETURNING id, identifier, language, device, version",
                        {record.identifier.c_str(), record.language.c_str(), record.device.c_str(),
                         record.version.c_str()});
        if (!st.tuplesOk() || st.rows() != 1)
            return failure<DeviceRecord>(lease, st);
        return okAnswer(deviceFrom(st));
    });
}

Answer<std::optional<DeviceRecord>> PostgresStorage::findDevice(const std::string& identifier)
{
    using Found = std::optional<DeviceRecord>;
    return withConnection<Found>(m_pool, [&](PgPool::Lease& lease) -> Answer<Found> {
        Result st = run(lease.connection(),
                        "SELECT id, identifier, language, device, version FROM devices_android WHERE identifier = $1",
                        {identifier.c_str()});
        if (!st.tuplesOk())
            return failure<Found>(lease, st);
        // An unknown identifier is a successful answer without a record, not a failure.
        return okAnswer(st.rows() ? Found(deviceFrom(st)) : Found());
    });
}

Answer<std::vector<DailyCount>> PostgresStorage::dailyCounts(const std::string& fromIso, const std::string& toIso,
                                                             size_t limit)
{
    using Rows = std::vector<DailyCount>;
    // Checked here so that a malformed day costs no connection and does not surface as a failed
    // cast in the database. A start later than the end passes this check's purpose but matches no
    // rows, giving an empty list.
    if (!isIsoDay(fromIso) || !isIsoDay(toIso))
        return badRange<Rows>();
    // The parameter is cast to bigint, which a larger size_t such as 18446744073709551615 would
    // not fit; it is capped at 9223372036854775807 instead.
    const std::string limitText = std::to_string(std::min<size_t>(limit, INT64_MAX));
    return withConnection<Rows>(m_pool, [&](PgPool::Lease& lease) -> Answer<Rows> {
        // The sum of many devices' counts may pass a 64-bit integer: it is taken as numeric and
        // held at the largest one, as each device's own count is.
        Result st = run(lease.connection(),
                        "SELECT to_char(day_date, 'YYYY-MM-DD'), event, "
                        "LEAST(sum(count), 9223372036854775807)::bigint FROM analytics "
                        "WHERE day_date BETWEEN $1::date AND $2::date "
                        "GROUP BY day_date, event ORDER BY day_date, event COLLATE \"C\" LIMIT $3::bigint",
                        {fromIso.c_str(), toIso.c_str(), limitText.c_str()});
        if (!st.tuplesOk())
            return failure<Rows>(lease, st);
        Rows rows;
        rows.reserve(static_cast<size_t>(st.rows()));
        for (int i = 0; i < st.rows(); ++i)
            rows.push_back({st.text(i, 0), st.text(i, 1), st.number(i, 2)});
        return okAnswer(std::move(rows));
    });
}

Answer<std::vector<DayTotal>> PostgresStorage::registrationsPerDay(const std::string& fromIso, const std::string& toIso)
{
    using Rows = std::vector<DayTotal>;
    if (!isIsoDay(fromIso) || !isIsoDay(toIso))
        return badRange<Rows>();
    return withConnection<Rows>(m_pool, [&](PgPool::Lease& lease) -> Answer<Rows> {
        // The day is taken in UTC whatever the session's time zone: a device created at 00:30 at
        // offset +02:00 belongs to the day before. Days without registrations have no row, so a
        // caller that needs them must fill in the zeros.
        Result st = run(lease.connection(),
                        "SELECT to_char(day, 'YYYY-MM-DD'), count(*) FROM "
                        "(SELECT (created_at AT TIME ZONE 'UTC')::date AS day FROM devices_android) AS registered "
                        "WHERE day BETWEEN $1::date AND $2::date GROUP BY day ORDER BY day",
                        {fromIso.c_str(), toIso.c_str()});
        if (!st.tuplesOk())
            return failure<Rows>(lease, st);
        Rows rows;
        for (int i = 0; i < st.rows(); ++i)
            rows.push_back({st.text(i, 0), st.number(i, 1)});
        return okAnswer(std::move(rows));
    });
}

Answer<int64_t> PostgresStorage::deviceCount()
{
    return withConnection<int64_t>(m_pool, [&](PgPool::Lease& lease) -> Answer<int64_t> {
        Result st = run(lease.connection(), "SELECT count(*) FROM devices_android");
        // count(*) returns one row even for an empty table, so any other number of rows is treated
        // as a failure.
        if (!st.tuplesOk() || st.rows() != 1)
            return failure<int64_t>(lease, st);
        return okAnswer(st.number(0, 0));
    });
}

Answer<std::vector<std::string>> PostgresStorage::deviceTokens()
{
    using Tokens = std::vector<std::string>;
    return withConnection<Tokens>(m_pool, [&](PgPool::Lease& lease) -> Answer<Tokens> {
        // Sorting by id gives a stable order from call to call, which a SELECT without ORDER BY
        // does not promise.
        Result st = run(lease.connection(), "SELECT identifier FROM devices_android ORDER BY id");
        if (!st.tuplesOk())
            return failure<Tokens>(lease, st);
        Tokens tokens;
        tokens.reserve(static_cast<size_t>(st.rows()));
        for (int i = 0; i < st.rows(); ++i)
            tokens.push_back(st.text(i, 0));
        return okAnswer(std::move(tokens));
    });
}

} // namespace lumetta::server
