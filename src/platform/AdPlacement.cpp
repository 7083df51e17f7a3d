/*
 * Computes ad rectangles from the screen's bounds, with y growing downwards.
 */
#include "platform/AdPlacement.h"

#include <algorithm>

namespace platform {

std::optional<Bounds> adBounds(const std::string& adType, double x, double y, Bounds screen) {
    if (adType == "interstitial") return screen;
    if (adType != "banner") return std::nullopt;
    return Bounds{x, y, x + kBannerSize.width, y + kBannerSize.height};
}

Bounds interstitialCloseBounds(Bounds screen) {
    // A tenth of the shorter side, held to 36 to 72: a 320 x 480 screen gives 32, raised to 36,
    // with an inset of 12.
    const double side = std::clamp(std::min(screen.width(), screen.height()) / 10, 36.0, 72.0);
    const double inset = side / 3;
    return {screen.xMax - inset - side, screen.yMin + inset, screen.xMax - inset, screen.yMin + inset + side};
}

} // namespace platform
