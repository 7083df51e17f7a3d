// Where an ad of the ad library stands on the screen, in content units, for everything that
// must agree on it: the app that asks for the banner at a corner kept free of its buttons, the
// desktop that draws a test ad there, and the test backend that lists it beside the tree.
//
//   auto b = adBounds("banner", x, y, screen);   // {x, y, x + 320, y + 50}
//   bool quiet = now - shownAt < kInterstitialQuietMs; // a fresh full-screen ad ignores touches
#pragma once

#include <optional>
#include <string>

#include "platform/Geometry.h"

namespace platform {

// The network's standard banner, the one size that every device class shows.
inline constexpr Size kBannerSize{320, 50};

// A finger already on its way when a full-screen ad appears must not land on it: for this
// long after it shows, the ad takes no touch at all.
inline constexpr double kInterstitialQuietMs = 500;

// A banner with its top-left corner at (x, y); an interstitial over the whole screen. None for
// a type the library does not know.
std::optional<Bounds> adBounds(const std::string& adType, double x, double y, Bounds screen);

// The full-screen ad's close control: a square in the screen's top-right corner, set in from
// the edges, large enough for a fingertip.
Bounds interstitialCloseBounds(Bounds screen);

} // namespace platform
