/*
 * Keeps a fixed number of connection slots and lends each to one borrower at a time. acquire()
 * reserves a slot under the mutex, replaces a connection the server has closed, and returns a
 * Lease; the Lease's destructor or discard() leads to giveBack(), which frees the slot and wakes a
 * waiter. Slow work, such as connecting and closing, is done after the mutex is released, when the
 * slot's lent flag alone keeps others away.
 */
#include "PgPool.h"

#include <poll.h>

#include <libpq-fe.h>

namespace lumetta::server {

// Runs of blanks, tabs and newlines shrink to one space, and those at either end vanish: "FATAL:
// no\n\tentry\n" becomes "FATAL: no entry". A null message gives an empty string.
std::string pgOneLine(const char* message)
{
    std::string text;
    for (const char* p = message ? message : ""; *p; ++p) {
        const bool space = *p == '\n' || *p == '\t' || *p == ' ';
        if (!space)
            text.push_back(*p);
        else if (!text.empty() && text.back() != ' ')
            text.push_back(' ');
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// No connection is opened here. A size of 0 still gives one slot, as acquire() could otherwise
// never succeed.
PgPool::PgPool(Options options)
    : m_options(std::move(options))
    , m_slots(std::max(1u, m_options.size))
{
}

// Leases point back into the pool, so they must all be gone before it is destroyed.
PgPool::~PgPool()
{
    for (auto& slot : m_slots)
        if (slot.connection)
            PQfinish(slot.connection);
}

pg_conn* PgPool::connect(std::string* why)
{
    const std::string timeout = std::to_string(m_options.connectTimeout);
    // The connection string is expanded by libpq; the password goes beside it, never into it.
    const char* keywords[] = {"dbname", "password", "connect_timeout", "client_encoding", "application_name",
                              nullptr};
    // libpq lets later entries override earlier ones, so the timeout and encoding here win over
    // those in the connection string. A null password is skipped, which leaves libpq to its own
    // sources.
    const char* values[] = {m_options.target.url.c_str(),
                            m_options.target.password.empty() ? nullptr : m_options.target.password.c_str(),
                            timeout.c_str(), "UTF8", "lumetta-server", nullptr};
    pg_conn* connection = PQconnectdbParams(keywords, values, 1);
    if (!connection) {
        if (why)
            *why = "out of memory for a database connection";
        return nullptr;
    }
    // The server's notices (a shutdown's farewell among them) would go to standard error; what
    // matters of them reaches the log through the failing request instead.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    // A failed attempt still yields an object that must be finished, and its message has to be
    // copied first because PQfinish frees it.
    if (PQstatus(connection) != CONNECTION_OK) {
        if (why)
            *why = pgOneLine(PQerrorMessage(connection));
        PQfinish(connection);
        return nullptr;
    }
    if (m_options.onConnect && !m_options.onConnect(connection, why)) {
        PQfinish(connection);
        return nullptr;
    }
    return connection;
}

bool PgPool::closedByTheServer(pg_conn* connection)
{
    // An idle connection has nothing to read; something there is the server saying goodbye
    // (a restart or an administrator's termination), or the end of the socket.
    pollfd fd{PQsocket(connection), POLLIN, 0};
    if (fd.fd < 0)
        return true;
    // The zero timeout makes this a look, not a wait. Data alone does not condemn the connection:
    // it is consumed, pending notifications are freed, and the status then decides.
    if (::poll(&fd, 1, 0) > 0) {
        if (!PQconsumeInput(connection))
            return true;
        while (PGnotify* note = PQnotifies(connection))
            PQfreemem(note);
    }
    return PQstatus(connection) != CONNECTION_OK;
}

std::optional<PgPool::Lease> PgPool::acquire(std::string* why)
{
    size_t chosen = 0;
    pg_conn* stale = nullptr;
    {
        std::unique_lock lock(m_mutex);
        // Runs under the lock at each wake-up and leaves the slot it found in chosen. The lowest
        // free slot wins, so light load keeps reusing the first connections.
        auto freeSlot = [&] {
            for (size_t i = 0; i < m_slots.size(); ++i)
                if (!m_slots[i].lent) {
                    chosen = i;
                    return true;
                }
            return false;
        };
        if (!m_returned.wait_for(lock, std::chrono::seconds(m_options.connectTimeout), freeSlot)) {
            if (why)
                *why = "every database connection of this instance stayed busy";
            return std::nullopt;
        }
        // From here the slot belongs to this call, which is what allows the work below to go on
        // without the lock.
        m_slots[chosen].lent = true;
        if (m_slots[chosen].connection && closedByTheServer(m_slots[chosen].connection)) {
            stale = m_slots[chosen].connection;
            m_slots[chosen].connection = nullptr;
        }
    }
    if (stale)
        PQfinish(stale);
    // Connecting happens outside the lock: a slow or unreachable database must not hold up the
    // requests that have a connection.
    if (!m_slots[chosen].connection) {
        pg_conn* made = connect(why);
        if (!made) {
            // The reserved slot must go back even though it is empty, or the pool would shrink by
            // one with each failed attempt.
            giveBack(chosen, false);
            return std::nullopt;
        }
        std::lock_guard lock(m_mutex);
        m_slots[chosen].connection = made;
    }
    return Lease(*this, chosen);
}

// A connection that is broken or still inside a transaction is closed instead of kept, so that no
// borrower inherits another's open transaction. The empty slot stays usable: the next acquire()
// connects it anew.
void PgPool::giveBack(size_t slot, bool discard)
{
    pg_conn* closing = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (discard || (m_slots[slot].connection && PQstatus(m_slots[slot].connection) != CONNECTION_OK)
            || (m_slots[slot].connection && PQtransactionStatus(m_slots[slot].connection) != PQTRANS_IDLE)) {
            closing = m_slots[slot].connection;
            m_slots[slot].connection = nullptr;
        }
        m_slots[slot].lent = false;
    }
    if (closing)
        PQfinish(closing);
    m_returned.notify_one();
}

PgPool::Lease::~Lease()
{
    if (m_pool)
        m_pool->giveBack(m_slot, false);
}

// Must not be called after discard() or on a lease that was moved from, as both leave m_pool null.
pg_conn* PgPool::Lease::connection() const
{
    std::lock_guard lock(m_pool->m_mutex);
    return m_pool->m_slots[m_slot].connection;
}

void PgPool::Lease::discard()
{
    // Clearing m_pool keeps the destructor from giving the slot back a second time, when another
    // request may already hold it.
    if (m_pool) {
        m_pool->giveBack(m_slot, true);
        m_pool = nullptr;
    }
}

} // namespace lumetta::server
