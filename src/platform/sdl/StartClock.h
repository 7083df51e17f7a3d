// Milliseconds since this process began: from LUMETTA_START_NS (CLOCK_MONOTONIC nanoseconds the
// launcher took just before starting us) when set, else from the start time in /proc/self/stat
// (clock-tick resolution, usually 10 ms). Used by the desktop loop's first-frame report and by the
// startup benchmark's bare window, so both read the same clock.
#pragma once

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace platform::sdl {

inline double msSinceProcessStart() {
    timespec now{};
    if (const char* ns = std::getenv("LUMETTA_START_NS"); ns && *ns) {
        clock_gettime(CLOCK_MONOTONIC, &now);
        const double nowNs = double(now.tv_sec) * 1e9 + double(now.tv_nsec);
        return (nowNs - std::strtod(ns, nullptr)) / 1e6;
    }
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field;) ++i; // skip fields 3..21; 22 is starttime
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) return -1;
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    return nowMs - double(startTicks) * 1e3 / double(sysconf(_SC_CLK_TCK));
}

} // namespace platform::sdl
