// The idle figures' paths: every screen lets them peek in from its edges at spots that keep
// clear of its buttons. All four pages have six paths.
//
//   page.virus_coords = peekingPaths(1280, 800, 1.0, {470, 420, 560, 800, 1160, 300});
#pragma once

#include <array>

#include "shell/Element.h"

namespace lumetta::layouts {

// spots: where along its edge each path comes in, in order: bottom, left, right, top,
// bottom (leaning), left (leaning). scale: the figure's size against the tablet's.
VirusCoords peekingPaths(double width, double height, double scale, const std::array<double, 6>& spots);

} // namespace lumetta::layouts
