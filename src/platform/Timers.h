// Timers on the runtime's clock: a period, a number of firings (0 = without end), and a
// listener given the firing count (1 at the first call). A repeating timer keeps its schedule
// (start + k * period), so it never drifts.
//
//   auto tick = timers.start(1000, 0, [](int n) { if (n % 20 == 0) blink(); });
//   tick->cancel();   // cancelling one that has ended does nothing
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Timer {
public:
    void cancel() { m_active = false; }
    bool isActive() const { return m_active; }
    int firings() const { return m_firings; }

private:
    friend class Timers;
    double m_period = 0;
    double m_start = 0;
    int m_count = 0;
    int m_firings = 0;
    bool m_active = true;
    std::function<void(int)> m_onFire;
};

using TimerHandle = std::shared_ptr<Timer>;

class Timers {
public:
    explicit Timers(const double& now) : m_now(now) {}
    TimerHandle start(double periodMs, int count, std::function<void(int)> onFire);
    // Fires every due firing in due-time order (a timer late by several periods fires each one).
    void fireDue(double now);
    std::size_t activeCount() const;

private:
    const double& m_now;
    std::vector<TimerHandle> m_timers;
};

} // namespace platform
