#include "Database.h"

#include <vector>

#include <sqlite3.h>

#include "DayKey.h"

namespace lumetta::server {

namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS analytics (
    identifier TEXT NOT NULL,
    day        TEXT NOT NULL,
    day_date   TEXT,
    event      TEXT NOT NULL,
    count      INTEGER NOT NULL,
    appname    TEXT,
    platform   TEXT,
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    PRIMARY KEY (identifier, day, event)
);
CREATE TABLE IF NOT EXISTS devices_android (
    id         INTEGER PRIMARY KEY AUTOINCREMENT,
    identifier TEXT NOT NULL UNIQUE,
    language   TEXT NOT NULL,
    device     TEXT NOT NULL,
    version    TEXT NOT NULL,
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    created_at TEXT
);
CREATE TABLE IF NOT EXISTS analytics_posts (
    identifier  TEXT NOT NULL,
    post_id     TEXT NOT NULL,
    received_at TEXT NOT NULL DEFAULT (datetime('now')),
    PRIMARY KEY (identifier, post_id)
);
)sql";

// After the tables exist, whether new or from an older server: the index on the ISO day can only
// be made once the column is there.
constexpr const char* kIndexes = R"sql(
CREATE INDEX IF NOT EXISTS analytics_by_day_date ON analytics (day_date);
CREATE INDEX IF NOT EXISTS devices_by_created_at ON devices_android (created_at);
)sql";

bool hasColumn(Database& db, const char* table, const char* column)
{
    Statement st(db, (std::string("SELECT 1 FROM pragma_table_info('") + table + "') WHERE name = ?1").c_str());
    st.bind(1, std::string(column));
    return st.step() == SQLITE_ROW;
}

// Files written before the days were kept as dates and the devices' first registration was
// kept: the columns are added and filled from what the rows hold. A device's first
// registration was not recorded then; its latest is the best there is.
bool migrate(Database& db)
{
    if (!hasColumn(db, "analytics", "day_date") && !db.execute("ALTER TABLE analytics ADD COLUMN day_date TEXT"))
        return false;
    if (!hasColumn(db, "devices_android", "created_at")
        && !db.execute("ALTER TABLE devices_android ADD COLUMN created_at TEXT"))
        return false;
    if (!db.execute("BEGIN IMMEDIATE"))
        return false;
    std::vector<std::string> days;
    {
        Statement missing(db, "SELECT DISTINCT day FROM analytics WHERE day_date IS NULL");
        while (missing.step() == SQLITE_ROW)
            days.push_back(missing.columnText(0));
    }
    Statement fill(db, "UPDATE analytics SET day_date = ?2 WHERE day = ?1 AND day_date IS NULL");
    for (const auto& day : days) {
        // A day the server stored was checked when it came; one that is not a date stays out of
        // every range rather than stopping the server.
        auto iso = isoDay(day);
        if (!iso)
            continue;
        fill.reset();
        fill.bind(1, day);
        fill.bind(2, *iso);
        if (fill.step() != SQLITE_DONE) {
            db.execute("ROLLBACK");
            return false;
        }
    }
    if (!db.execute("UPDATE devices_android SET created_at = updated_at WHERE created_at IS NULL")
        || !db.execute("COMMIT")) {
        db.execute("ROLLBACK");
        return false;
    }
    return db.execute(kIndexes);
}

} // namespace

Database::~Database()
{
    if (m_db)
        sqlite3_close(m_db);
}

bool Database::open(const std::string& path, std::string* error)
{
    int rc = sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = std::string("cannot open database ") + path + ": " + (m_db ? sqlite3_errmsg(m_db) : "no memory");
        if (m_db)
            sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, 2000);
    execute("PRAGMA journal_mode=WAL");
    // A post is acknowledged only once its counts are on disk: sync the log at every commit.
    execute("PRAGMA synchronous=FULL");
    if (!execute(kSchema) || !migrate(*this)) {
        if (error)
            *error = std::string("cannot create tables: ") + sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool Database::execute(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Database::lastError() const { return m_db ? sqlite3_errmsg(m_db) : "no database"; }

Statement::Statement(Database& db, const char* sql)
{
    if (db.handle() && sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr) != SQLITE_OK)
        m_stmt = nullptr;
}

Statement::~Statement()
{
    if (m_stmt)
        sqlite3_finalize(m_stmt);
}

void Statement::bind(int index, const std::string& text)
{
    if (m_stmt)
        sqlite3_bind_text(m_stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void Statement::bind(int index, int64_t value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, index, value);
}

void Statement::reset()
{
    if (m_stmt) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
}

int Statement::step() { return m_stmt ? sqlite3_step(m_stmt) : SQLITE_MISUSE; }

int64_t Statement::columnInt(int column) const { return m_stmt ? sqlite3_column_int64(m_stmt, column) : 0; }

std::string Statement::columnText(int column) const
{
    if (!m_stmt)
        return {};
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string(text, sqlite3_column_bytes(m_stmt, column)) : std::string();
}

} // namespace lumetta::server
