#include "platform/Timers.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {
// Frame times are sums of 1000/60; a firing due at exactly 1000 must not slip a frame on rounding.
constexpr double kDueTolerance = 1e-6;
} // namespace

TimerHandle Timers::start(double periodMs, int count, std::function<void(int)> onFire) {
    auto timer = std::make_shared<Timer>();
    timer->m_period = periodMs;
    timer->m_start = m_now;
    timer->m_count = std::max(0, count);
    timer->m_onFire = std::move(onFire);
    m_timers.push_back(timer);
    return timer;
}

void Timers::fireDue(double now) {
    // Timers started by a callback are scheduled from now and wait for the next frame.
    const std::size_t known = m_timers.size();
    // A timer without a period would be due forever: it fires once a frame.
    std::vector<bool> firedWithoutPeriod(known, false);

    for (;;) {
        std::size_t next = known;
        double nextDue = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < known; ++i) {
            const Timer& t = *m_timers[i];
            if (!t.m_active) continue;
            if (t.m_period <= 0 && firedWithoutPeriod[i]) continue;
            const double due = t.m_start + (t.m_firings + 1) * std::max(0.0, t.m_period);
            if (due > now + kDueTolerance) continue;
            if (due < nextDue) { // strict: ties go to the timer created first
                nextDue = due;
                next = i;
            }
        }
        if (next == known) break;

        TimerHandle timer = m_timers[next]; // the callback may start timers and grow the list
        if (timer->m_period <= 0) firedWithoutPeriod[next] = true;
        const int firing = ++timer->m_firings;
        if (timer->m_count > 0 && firing >= timer->m_count) timer->m_active = false;
        if (timer->m_onFire) timer->m_onFire(firing);
    }

    std::erase_if(m_timers, [](const TimerHandle& t) { return !t->m_active; });
}

std::size_t Timers::activeCount() const {
    return static_cast<std::size_t>(std::count_if(m_timers.begin(), m_timers.end(), [](const TimerHandle& t) { return t->m_active; }));
}

} // namespace platform
