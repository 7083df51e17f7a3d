#include "DeviceClasses.h"

namespace lumetta::studio {

const std::vector<DeviceClass>& deviceClasses()
{
    // The picture sizes are those of the app's seeded pictures for each class's layouts.
    //
    // The tablet's screen is 1280x800: a 720p film fills its width. The phones' are 854x480 and
    // 800x480: 480p does, in about half the bytes of 720p. Both are H.264 Main at level 3.1
    // (720p at 30 frames a second fits it), which Android devices decode in hardware; Main
    // compresses better than Baseline, and High is not decoded by every older phone. The peak
    // rates keep a film arriving at a steady pace on a slow line; cartoons' flat colours
    // usually stay well under them.
    static const std::vector<DeviceClass> kClasses = {
        {"iPad", "1280x800", {360, 225}, {560, 350}, {{1280, 720}, 2500, 128, "main", "3.1"}},
        {"iPhone", "854x480, 800x480", {330, 220}, {336, 210}, {{854, 480}, 1000, 96, "main", "3.1"}},
    };
    return kClasses;
}

const DeviceClass* deviceClassNamed(const std::string& name)
{
    for (const auto& device : deviceClasses())
        if (name == device.name)
            return &device;
    return nullptr;
}

} // namespace lumetta::studio
