// The display tree as JSON, one object per display object in drawing order (back to front),
// for tests and the scripted driver to look at what is on the screen:
//   {"name": "lamp1", "kind": "image", "depth": 2, "x": 86, "y": 26,
//    "bounds": {"xMin": .., "yMin": .., "xMax": .., "yMax": ..}, "alpha": 0.01, ...,
//    "touches": true, "touchBounds": {...}, "quad": [[x, y] x 4]}
// "touches" marks what hit testing can hand a touch to (a listener or a scroll view, shown and
// hit-testable all the way up, alpha above 0); "touchBounds" is where it can, its bounds cut to
// every scroll view around it; "quad" (every object but a group) is its own box as drawn, turned
// and mirrored, corner by corner (a group is touched through its children's). So a test can
// check by geometry what a finger meets where.
#pragma once

#include <nlohmann/json.hpp>

#include "platform/Group.h"

namespace platform::headless {

nlohmann::json dumpTree(const Group& root);

// The bounds as the dump writes them.
nlohmann::json boundsJson(const Bounds& b);

} // namespace platform::headless
