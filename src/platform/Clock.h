// The one clock of the runtime, in milliseconds since the runtime started.
// Desktop: real time, set by the backend at every frame. Headless: virtual, advanced by the
// test (advance(ms) steps frames of 1000/60 ms). App code reads time only from here.
#pragma once

namespace platform {

class Clock {
public:
    double now() const { return m_now; }
    const double& nowRef() const { return m_now; }
    void set(double ms) { if (ms > m_now) m_now = ms; } // never runs backwards

private:
    double m_now = 0;
};

inline constexpr double kFrameMs = 1000.0 / 60.0;

} // namespace platform
