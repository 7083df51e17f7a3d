// Slows down password guessing: after each failed login from an address, the next try from it
// waits twice as long as the last (1 s, 2 s, 4 s ... up to `longest`); a success clears it.
//
//   if (auto wait = throttle.waitFor(address)) return tooManyTries(*wait);   // the password is not even checked
//   if (!verifyPassword(hash, given)) throttle.failed(address); else throttle.succeeded(address);
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace lumetta::server::admin {

class LoginThrottle {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        Clock::duration first = std::chrono::seconds(1);
        Clock::duration longest = std::chrono::minutes(5);
        size_t addresses = 10'000;   // kept at most; the quietest are forgotten first
        std::function<Clock::time_point()> now = [] { return Clock::now(); };
    };

    explicit LoginThrottle(Options options);

    // How long the address must still wait before it may try; none when it may now.
    std::optional<Clock::duration> waitFor(const std::string& address);
    // Failures in a row from the address, this one included.
    unsigned failed(const std::string& address);
    void succeeded(const std::string& address);

private:
    struct Entry {
        unsigned failures = 0;
        Clock::time_point allowedAt{};
    };

    Options m_options;
    std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
};

} // namespace lumetta::server::admin
