#include "RequestDeadlines.h"

#include <algorithm>

#include <sys/socket.h>

namespace lumetta::server {

RequestDeadlines::RequestDeadlines(Clock::duration limit, std::function<void(size_t)> onCut)
    : m_limit(limit)
    , m_onCut(std::move(onCut))
    , m_sweeper([this] { sweep(); })
{
}

RequestDeadlines::~RequestDeadlines()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_sweeper.join();
}

void RequestDeadlines::await(const void* connection, int fd)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(connection);
    if (it == m_entries.end()) {
        // Only a new connection brings its descriptor; a late call for a forgotten one adds nothing.
        if (fd < 0)
            return;
        it = m_entries.emplace(connection, Entry{}).first;
        it->second.fd = fd;
    }
    it->second.due = Clock::now() + m_limit;
    it->second.waiting = true;
}

void RequestDeadlines::answered(const void* connection)
{
    std::lock_guard lock(m_mutex);
    if (auto it = m_entries.find(connection); it != m_entries.end())
        it->second.waiting = false;
}

void RequestDeadlines::forget(const void* connection)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(connection);
}

void RequestDeadlines::sweep()
{
    // A quarter of the limit between looks, so a connection is cut at most 25% late.
    const auto period = std::clamp<Clock::duration>(m_limit / 4, std::chrono::milliseconds(20), std::chrono::seconds(1));
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_wake.wait_for(lock, period);
        const auto now = Clock::now();
        size_t cut = 0;
        for (auto& [connection, entry] : m_entries) {
            if (!entry.waiting || entry.due > now || entry.fd < 0)
                continue;
            // The lock is held, so forget() for this connection has not run and the descriptor is
            // still the connection's own.
            ::shutdown(entry.fd, SHUT_RDWR);
            entry.waiting = false;
            ++cut;
        }
        if (cut && m_onCut) {
            lock.unlock();
            m_onCut(cut);
            lock.lock();
        }
    }
}

} // namespace lumetta::server
