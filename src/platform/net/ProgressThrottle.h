// Decides which progress reports of a download reach the app: a Began report would flood the
// event thread if every network chunk became an event, so reports are kept at least an interval
// apart on the transfer's own elapsed time (curl's clock), and the last one always goes out.
//
//   ProgressThrottle throttle;             // 100 ms: at most ten a second
//   if (throttle.shouldReport(elapsedUs)) post(progress);
#pragma once

#include <cstdint>

namespace platform::net {

class ProgressThrottle {
public:
    explicit ProgressThrottle(std::int64_t intervalUs = 100'000) : m_intervalUs(intervalUs) {}

    // Starts the interval at this moment (the Began report counts as a report).
    void restart(std::int64_t elapsedUs) { m_lastUs = elapsedUs; }

    bool shouldReport(std::int64_t elapsedUs) {
        if (elapsedUs - m_lastUs < m_intervalUs) return false;
        m_lastUs = elapsedUs;
        return true;
    }

private:
    std::int64_t m_intervalUs;
    std::int64_t m_lastUs = 0;
};

} // namespace platform::net
