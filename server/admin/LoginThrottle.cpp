/*
 * Keeps, for each address with failed logins, a count and the time from which it may try again.
 * Waiting does not lower the count; a success, or being dropped to make room, clears it.
 */
#include "LoginThrottle.h"

#include <algorithm>

namespace lumetta::server::admin {

LoginThrottle::LoginThrottle(Options options)
    : m_options(std::move(options))
{
}

std::optional<LoginThrottle::Clock::duration> LoginThrottle::waitFor(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    auto it = m_entries.find(address);
    const auto now = m_options.now();
    if (it == m_entries.end() || now >= it->second.allowedAt)
        return std::nullopt;
    return it->second.allowedAt - now;
}

unsigned LoginThrottle::failed(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    const auto now = m_options.now();
    // Room is needed for a new address only; the entry dropped is the one whose wait ends, or
    // ended, first.
    if (!m_entries.count(address) && m_entries.size() >= m_options.addresses) {
        auto quietest = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
            return a.second.allowedAt < b.second.allowedAt;
        });
        m_entries.erase(quietest);
    }
    Entry& entry = m_entries[address];
    entry.failures = std::min(entry.failures + 1, 64u);
    // With 1 s and 5 min the 9th failure in a row waits 2^8 = 256 s, and the 10th min(512, 300) =
    // 300 s.
    auto wait = m_options.first;
    for (unsigned i = 1; i < entry.failures && wait < m_options.longest; ++i)
        wait *= 2;
    entry.allowedAt = now + std::min(wait, m_options.longest);
    return entry.failures;
}

void LoginThrottle::succeeded(const std::string& address)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(address);
}

} // namespace lumetta::server::admin
