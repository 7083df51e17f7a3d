// The layout tables of the three profiles, evaluated once the profile is known (image paths use
// device, device2 and language; positions may use the content size).
#pragma once

#include "shell/Element.h"
#include "shell/Profile.h"

namespace lumetta::layouts {

LayoutTable make1280x800(const Profile& profile);
LayoutTable make854x480(const Profile& profile);
LayoutTable make800x480(const Profile& profile);

// The table of profile.device.
LayoutTable forProfile(const Profile& profile);

} // namespace lumetta::layouts
