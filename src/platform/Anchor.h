// The nine anchor points of an object's bounds. The anchor is the point that x, y place,
// and the centre of rotation and scaling.
#pragma once

#include <optional>
#include <string_view>

#include "platform/Geometry.h"

namespace platform {

enum class Anchor {
    Center,
    TopLeft,
    TopCenter,
    TopRight,
    CenterLeft,
    CenterRight,
    BottomLeft,
    BottomCenter,
    BottomRight,
};

// Fractions of width and height from the top-left corner: Center is (0.5, 0.5), BottomRight (1, 1).
inline Point anchorFraction(Anchor anchor) {
    switch (anchor) {
    case Anchor::TopLeft: return {0, 0};
    case Anchor::TopCenter: return {0.5, 0};
    case Anchor::TopRight: return {1, 0};
    case Anchor::CenterLeft: return {0, 0.5};
    case Anchor::CenterRight: return {1, 0.5};
    case Anchor::BottomLeft: return {0, 1};
    case Anchor::BottomCenter: return {0.5, 1};
    case Anchor::BottomRight: return {1, 1};
    case Anchor::Center: break;
    }
    return {0.5, 0.5};
}

} // namespace platform
