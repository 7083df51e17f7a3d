// The server's SQLite file: one connection, used by one request at a time.
//
//   Database db;
//   if (!db.open("lumetta-server.db", &error)) ...;
//   auto lock = db.lock();
//   Statement st(db, "SELECT count FROM analytics WHERE identifier = ?1");
//   st.bind(1, id); while (st.step() == SQLITE_ROW) st.columnInt(0);
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace lumetta::server {

class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens or creates the file and makes the tables; false with the reason otherwise.
    bool open(const std::string& path, std::string* error);
    bool execute(const char* sql);
    std::string lastError() const;

    std::unique_lock<std::mutex> lock() { return std::unique_lock(m_mutex); }
    sqlite3* handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
    std::mutex m_mutex;
};

class Statement {
public:
    Statement(Database& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return m_stmt != nullptr; }
    void reset();   // for the next row: clears the bindings too
    void bind(int index, const std::string& text);
    void bind(int index, int64_t value);
    int step();   // SQLITE_ROW, SQLITE_DONE or an error code
    int64_t columnInt(int column) const;
    std::string columnText(int column) const;

private:
    sqlite3_stmt* m_stmt = nullptr;
};

} // namespace lumetta::server
