// The device classes the catalogue serves, and what each is given: the one table of picture
// sizes and rendition settings (DeviceClasses.cpp).
//
//   for (const auto& device : deviceClasses()) encode(source, device.video);
#pragma once

#include <string>
#include <vector>

namespace lumetta::studio {

struct PixelSize {
    int width = 0;
    int height = 0;
};

struct RenditionSettings {
    PixelSize box;              // the film fits inside, keeping its shape; never enlarged
    int maxKbps = 0;            // the video's peak rate (x264's VBV), so it streams on a slow line
    int audioKbps = 0;          // AAC
    const char* h264Profile = "main";
    const char* h264Level = "3.1";
};

struct DeviceClass {
    const char* name;           // the catalogue's "device"
    const char* screens;        // the app's profiles that take it, for people
    PixelSize thumbnail;        // as the catalogue strips show it
    PixelSize screenshot;       // as the episode card shows it
    RenditionSettings video;
};

const std::vector<DeviceClass>& deviceClasses();
// None for a name the catalogue does not serve.
const DeviceClass* deviceClassNamed(const std::string& name);

} // namespace lumetta::studio
