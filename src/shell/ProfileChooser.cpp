// The profile table: the long side of the screen picks the layout table, the art folders and
// the device class that the server's catalogue must name.
#include "shell/Profile.h"

namespace lumetta {

Profile chooseProfile(int longSidePixels) {
    Profile p;
    p.language = "ru"; // every device, whatever its interface language
    if (longSidePixels > 1000) {
        p.device = "1280x800";
        p.device2 = "1280x800";
        p.update_device = "iPad";
        p.contentWidth = 1280;
        p.contentHeight = 800;
    } else if (longSidePixels > 800) {
        p.device = "854x480";
        p.device2 = "800x480"; // the 854x480 art shares most pictures with 800x480
        p.update_device = "iPhone";
        p.contentWidth = 854;
        p.contentHeight = 480;
    } else {
        p.device = "800x480";
        p.device2 = "800x480";
        p.update_device = "iPhone";
        p.contentWidth = 800;
        p.contentHeight = 480;
    }
    return p;
}

} // namespace lumetta
