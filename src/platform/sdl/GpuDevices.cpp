/*
 * Judges by the names of device nodes alone, without opening them.
 */
#include "platform/sdl/GpuDevices.h"

#include <filesystem>
#include <system_error>

namespace platform::sdl {

bool hasGpuDevice(const std::string& devices) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(fs::path(devices) / "nvidia0", ec)) return true;
    // A missing or unreadable dri directory sets ec instead of throwing, so the loop ends and the
    // answer is false.
    for (fs::directory_iterator it(fs::path(devices) / "dri", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
}

} // namespace platform::sdl
