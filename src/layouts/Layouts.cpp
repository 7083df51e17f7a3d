/*
 * Picks the layout table by exact device string; any string not listed gets the 800x480 table.
 */
#include "layouts/Layouts.h"

namespace lumetta::layouts {

LayoutTable forProfile(const Profile& profile) {
    if (profile.device == "1280x800")
        return make1280x800(profile);
    if (profile.device == "854x480")
        return make854x480(profile);
    return make800x480(profile);
}

} // namespace lumetta::layouts
