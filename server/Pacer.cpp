/*
 * Keeps callbacks in a map ordered by due time and runs them on one thread, which sleeps until the
 * first is due. wakeAt() fills the map, run() empties it in batches, and stop() takes what is
 * left. Callbacks run with the mutex released, so one may call wakeAt() again.
 */
#include "Pacer.h"

#include <vector>

namespace lumetta::server {

Pacer::Pacer()
    : m_thread([this] { run(); })
{
}

Pacer::~Pacer()
{
    // run() leaves its loop only once m_stopping is set; without this the join would never return.
    stop();
    m_thread.join();
}

void Pacer::wakeAt(Clock::time_point due, std::function<void()> wake)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            // Only a new earliest time has to cut the sleep short: with 50 ms pending, 80 ms needs
            // no signal but 20 ms does.
            bool earliest = m_pending.empty() || due < m_pending.begin()->first;
            m_pending.emplace(due, std::move(wake));
            if (earliest)
                m_changed.notify_one();
            return;
        }
    }
    wake();
}

void Pacer::stop()
{
    std::multimap<Clock::time_point, std::function<void()>> pending;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        pending.swap(m_pending);
    }
    m_changed.notify_one();
    for (auto& [due, wake] : pending)
        wake();
}

void Pacer::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_pending.empty()) {
            m_changed.wait(lock);
            continue;
        }
        auto due = m_pending.begin()->first;
        if (Clock::now() < due) {
            m_changed.wait_until(lock, due);
            continue;
        }
        std::vector<std::function<void()>> ready;
        const auto now = Clock::now();
        while (!m_pending.empty() && m_pending.begin()->first <= now) {
            ready.push_back(std::move(m_pending.begin()->second));
            m_pending.erase(m_pending.begin());
        }
        lock.unlock();
        for (auto& wake : ready)
            wake();
        lock.lock();
    }
}

} // namespace lumetta::server
