// Whether this machine has a graphics device a GPU renderer could run on: a DRM node under
// /dev/dri (every Mesa hardware driver needs one) or the NVIDIA driver's /dev/nvidia0. Without
// one, OpenGL can only be Mesa's software rasteriser, which the desktop never keeps, so the
// window is made without OpenGL at all and the first frame does not wait for it to load.
//
//   if (!hasGpuDevice()) drawIntoTheWindowSurface();
#pragma once

#include <string>

namespace platform::sdl {

// `devices`: the device directory, "/dev" on a running system.
bool hasGpuDevice(const std::string& devices = "/dev");

} // namespace platform::sdl
