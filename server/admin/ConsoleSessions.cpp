/*
 * Keeps the signed-in sessions in one map behind one mutex and counts those that idle out. open()
 * draws two random tokens and stores the CSRF token under the hash of the session token; touch()
 * finds it again by hashing the token it is given. There is no timer: expired entries go when
 * open(), touch() or takeExpired() runs.
 */
#include "ConsoleSessions.h"

#include <utility>

#include <sodium.h>

namespace lumetta::server::admin {

namespace {

std::string hex(const unsigned char* bytes, size_t size)
{
    // sodium_bin2hex also writes a closing NUL, so 32 bytes need 65 characters, of which the last
    // is dropped.
    std::string out(size * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes, size);
    out.pop_back();
    return out;
}

std::string keyOf(const std::string& token)
{
    unsigned char digest[crypto_generichash_BYTES];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                       nullptr, 0);
    return hex(digest, sizeof digest);
}

} // namespace

std::string randomToken(size_t bytes)
{
    // An empty text stands for failure here; touch() and tokensMatch() both refuse empty tokens.
    if (sodium_init() < 0)
        return {};
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    return hex(reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
}

bool tokensMatch(const std::string& a, const std::string& b)
{
    // sodium_memcmp takes one length for both, so unequal sizes must be sorted out first.
    if (a.empty() || a.size() != b.size())
        return false;
    return sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

ConsoleSessions::ConsoleSessions(Options options)
    : m_options(std::move(options))
{
}

ConsoleSessions::Session ConsoleSessions::open()
{
    Session session{randomToken(), randomToken()};
    std::lock_guard lock(m_mutex);
    const auto now = m_options.now();
    // Sweeping first means a live session is ended only when the expired ones did not free a
    // place. Sessions pushed out below are not counted in m_expired.
    sweepLocked(now);
    while (!m_entries.empty() && m_entries.size() >= m_options.most) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
            if (it->second.lastSeen < oldest->second.lastSeen)
                oldest = it;
        m_entries.erase(oldest);
    }
    m_entries[keyOf(session.token)] = {session.csrf, now};
    return session;
}

std::optional<ConsoleSessions::Session> ConsoleSessions::touch(const std::string& token)
{
    if (token.empty())
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const auto now = m_options.now();
    // Runs before the lookup, so a request that comes after exactly `idle` finds its session gone
    // and cannot revive it.
    sweepLocked(now);
    auto it = m_entries.find(keyOf(token));
    if (it == m_entries.end())
        return std::nullopt;
    it->second.lastSeen = now;
    return Session{token, it->second.csrf};
}

void ConsoleSessions::close(const std::string& token)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(keyOf(token));
}

size_t ConsoleSessions::takeExpired()
{
    std::lock_guard lock(m_mutex);
    sweepLocked(m_options.now());
    return std::exchange(m_expired, 0);
}

// The caller holds m_mutex.
void ConsoleSessions::sweepLocked(Clock::time_point now)
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (now - it->second.lastSeen >= m_options.idle) {
            it = m_entries.erase(it);
            ++m_expired;
        } else {
            ++it;
        }
    }
}

} // namespace lumetta::server::admin
