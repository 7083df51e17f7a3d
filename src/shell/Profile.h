// The screen profile, chosen once at start from the long side of the screen in pixels and
// never changed while the process lives.
//
//   Profile p = chooseProfile(1280);   // p.device == "1280x800", p.update_device == "iPad"
#pragma once

#include <string>

namespace lumetta {

struct Profile {
    std::string device;        // "1280x800", "854x480" or "800x480": layout table and own art folder
    std::string device2;       // art folder shared by the phones ("800x480"), and the seed files' folder
    std::string update_device; // device class the server catalogue must name: "iPad" or "iPhone"
    std::string language = "ru";
    double contentWidth = 0;   // landscape content area in content units
    double contentHeight = 0;

    bool isTablet() const { return device == "1280x800"; }
    double centerX() const { return contentWidth / 2; }
    double centerY() const { return contentHeight / 2; }
};

// H is the long side of the screen in physical pixels.
Profile chooseProfile(int longSidePixels);

} // namespace lumetta
