// A few PostgreSQL connections of one server instance, lent to one request at a time. A
// connection is made when first needed and made anew when the database has closed it (a
// restart), so the instance comes back by itself once the database does.
//
//   PgPool pool({.target = target, .size = 4});
//   std::string why;
//   if (auto lease = pool.acquire(&why)) PQexec(lease->connection(), "SELECT 1");
//   else answer503(why);
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DatabaseUrl.h"

struct pg_conn;

namespace lumetta::server {

// libpq's message as one console line: its messages end in a newline and may span several.
std::string pgOneLine(const char* message);

class PgPool {
public:
    struct Options {
        PostgresTarget target;
        unsigned size = 4;
        unsigned connectTimeout = 5;   // seconds, also how long a request waits for a free connection
        // Run on every new connection before it is lent; false (with a reason) drops it.
        std::function<bool(pg_conn*, std::string*)> onConnect;
    };

    explicit PgPool(Options options);
    ~PgPool();
    PgPool(const PgPool&) = delete;
    PgPool& operator=(const PgPool&) = delete;

    class Lease {
    public:
        Lease(PgPool& pool, size_t slot)
            : m_pool(&pool)
            , m_slot(slot)
        {
        }
        Lease(Lease&& other) noexcept
            : m_pool(other.m_pool)
            , m_slot(other.m_slot)
        {
            other.m_pool = nullptr;
        }
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        pg_conn* connection() const;
        // The connection is no good any more (it broke mid-request): it is closed, not lent again.
        void discard();

    private:
        PgPool* m_pool;
        size_t m_slot;
    };

    // None when no connection can be had: the database is unreachable or refuses this
    // instance (why says which, without any secret), or every connection stayed busy.
    std::optional<Lease> acquire(std::string* why);

private:
    struct Slot {
        pg_conn* connection = nullptr;
        bool lent = false;
    };

    pg_conn* connect(std::string* why);
    static bool closedByTheServer(pg_conn* connection);
    void giveBack(size_t slot, bool discard);

    Options m_options;
    std::mutex m_mutex;
    std::condition_variable m_returned;
    std::vector<Slot> m_slots;
};

} // namespace lumetta::server
