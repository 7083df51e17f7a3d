// The window's first size: the simulated screen (landscape, long x short side) scaled down
// until it takes at most a share of the desktop, never scaled up, aspect ratio kept.
//
//   fitWindow({1280, 800}, {1366, 768});   // {1106, 691}: 90% of the desktop's height
#pragma once

#include <algorithm>
#include <cmath>

namespace platform::sdl {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

inline PixelSize fitWindow(PixelSize screen, PixelSize desktop, double share = 0.9) {
    if (screen.width <= 0 || screen.height <= 0) return {800, 480};
    double scale = 1.0;
    if (desktop.width > 0 && desktop.height > 0)
        scale = std::min({1.0, share * desktop.width / screen.width, share * desktop.height / screen.height});
    return {std::max(1, static_cast<int>(std::lround(screen.width * scale))),
            std::max(1, static_cast<int>(std::lround(screen.height * scale)))};
}

} // namespace platform::sdl
