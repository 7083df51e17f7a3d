// The three screen profiles as the start-up chooses them, for tools and tests that use the
// layout tables without the shell.
#pragma once

#include <array>

#include "shell/Profile.h"

namespace lumetta::layouts {

inline Profile testProfile(const std::string& device) {
    Profile p;
    p.device = device;
    p.device2 = device == "854x480" ? "800x480" : device;
    p.update_device = device == "1280x800" ? "iPad" : "iPhone";
    p.contentWidth = device == "1280x800" ? 1280 : device == "854x480" ? 854 : 800;
    p.contentHeight = device == "1280x800" ? 800 : 480;
    return p;
}

inline const std::array<const char*, 3> kDevices{"1280x800", "854x480", "800x480"};

} // namespace lumetta::layouts
