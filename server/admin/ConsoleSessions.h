// Signed-in browsers of the console: a random session token for the cookie and a CSRF token
// the page sends back with every change. A session ends after `idle` without a request.
//
//   ConsoleSessions sessions({.idle = std::chrono::minutes(15)});
//   auto opened = sessions.open();                 // Set-Cookie: opened.token, page gets opened.csrf
//   if (auto live = sessions.touch(cookieToken))   // a request: refreshes the idle time
//       allowed = tokensMatch(live->csrf, header);
//
// Tokens are kept by their hash, so nothing in memory can be replayed as a cookie.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace lumetta::server::admin {

class ConsoleSessions {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        Clock::duration idle = std::chrono::minutes(15);
        size_t most = 64;   // past it the session idle the longest ends
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
    };

    struct Session {
        std::string token;
        std::string csrf;
    };

    explicit ConsoleSessions(Options options);

    Session open();
    // The live session of a token, its idle time started anew; none when unknown or ended.
    std::optional<Session> touch(const std::string& token);
    void close(const std::string& token);
    // Sessions that ended by idling since the last call, for the log.
    size_t takeExpired();

private:
    struct Entry {
        std::string csrf;
        Clock::time_point lastSeen;
    };

    void sweepLocked(Clock::time_point now);

    Options m_options;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;   // by the token's hash
    size_t m_expired = 0;
};

// Random text of 2 * bytes hex digits from libsodium's generator.
std::string randomToken(size_t bytes = 32);
// Equal in time that does not depend on where two tokens differ.
bool tokensMatch(const std::string& a, const std::string& b);

} // namespace lumetta::server::admin
