#include "Database.h"

#include <sqlite3.h>

namespace lumetta::server {

namespace {

// IF NOT EXISTS lets this run at every open, but it leaves an existing table's columns alone,
// which is why addDeviceCreatedAt follows.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS analytics (
    identifier TEXT NOT NULL,
    day        TEXT NOT NULL,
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
    created_at TEXT DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS analytics_posts (
    identifier  TEXT NOT NULL,
    post_id     TEXT NOT NULL,
    received_at TEXT NOT NULL DEFAULT (datetime('now')),
    PRIMARY KEY (identifier, post_id)
);
)sql";

// Files made before devices_android had created_at get the column, each device dated by its
// last registration (the best that is known of it); their inserts name the column themselves.
bool addDeviceCreatedAt(Database& db)
{
    int found = SQLITE_ERROR;
    {
        // The inner scope finalizes this query before the table is altered.
        Statement columns(db, "SELECT 1 FROM pragma_table_info('devices_android') WHERE name = 'created_at'");
        found = columns.step();
    }
    if (found == SQLITE_ROW)
        return true;
    if (found != SQLITE_DONE)
        return false;
    // Both changes share a transaction: a column committed without its dates would be found at the
    // next open and never filled. sqlite3_exec stops at the first error with the transaction still
    // open, so ROLLBACK ends it, and the comma expression yields false.
    return db.execute("BEGIN IMMEDIATE; ALTER TABLE devices_android ADD COLUMN created_at TEXT; "
                      "UPDATE devices_android SET created_at = updated_at; COMMIT;")
        || (db.execute("ROLLBACK"), false);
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
        // A failed open can still leave a handle, which holds the message and needs closing, so
        // the text is copied first.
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
    // From here on a failure leaves the connection open for the error text; the destructor closes
    // it.
    if (!execute(kSchema)) {
        if (error)
            *error = std::string("cannot create tables: ") + sqlite3_errmsg(m_db);
        return false;
    }
    if (!addDeviceCreatedAt(*this)) {
        if (error)
            *error = std::string("cannot add created_at to devices_android: ") + sqlite3_errmsg(m_db);
        return false;
    }
    return true;
}

bool Database::execute(const char* sql)
{
    return m_db && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::string Database::lastError() const { return m_db ? sqlite3_errmsg(m_db) : "no database"; }

// A failed prepare leaves m_stmt null. The other methods accept that: bind does nothing and step
// returns SQLITE_MISUSE, so checking step's result is enough.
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
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary may be bound. Parameters count
    // from 1, columns from 0.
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
    // The text is fetched before its byte count, since the conversion to text can change that
    // count. SQL NULL becomes an empty string.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    return text ? std::string(text, sqlite3_column_bytes(m_stmt, column)) : std::string();
}

} // namespace lumetta::server
