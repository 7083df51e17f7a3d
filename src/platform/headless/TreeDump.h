// The display tree as JSON, one object per display object in drawing order (back to front),
// for tests and the scripted driver to look at what is on the screen:
//   {"name": "lamp1", "kind": "image", "depth": 2, "x": 86, "y": 26,
//    "bounds": {"xMin": .., "yMin": .., "xMax": .., "yMax": ..}, "alpha": 0.01, ...}
#pragma once

#include <nlohmann/json.hpp>

#include "platform/Group.h"

namespace platform::headless {

nlohmann::json dumpTree(const Group& root);

} // namespace platform::headless
