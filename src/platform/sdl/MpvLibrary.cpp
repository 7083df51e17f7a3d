#include "platform/sdl/MpvLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace platform::sdl {

namespace {

template <typename F>
bool bind(void* handle, const char* name, F& slot) {
    slot = reinterpret_cast<F>(dlsym(handle, name));
    return slot != nullptr;
}

} // namespace

const MpvLibrary* MpvLibrary::get(Console& console) {
    static std::once_flag once;
    static MpvLibrary library;
    static bool loaded = false;
    std::call_once(once, [&] {
        void* handle = nullptr;
        std::string tried;
        for (const char* name : {"libmpv.so.2", "libmpv.so.1", "libmpv.so"}) {
            handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
            tried += std::string(tried.empty() ? "" : ", ") + name;
        }
        if (!handle) {
            console.print("[desktop] the video player library (libmpv) is not installed (tried " + tried +
                          "); films cannot be shown");
            return;
        }
        MpvLibrary l;
        const bool complete = bind(handle, "mpv_create", l.create) &&
                              bind(handle, "mpv_set_option_string", l.set_option_string) &&
                              bind(handle, "mpv_initialize", l.initialize) && bind(handle, "mpv_command", l.command) &&
                              bind(handle, "mpv_command_string", l.command_string) &&
                              bind(handle, "mpv_terminate_destroy", l.terminate_destroy) &&
                              bind(handle, "mpv_wait_event", l.wait_event);
        if (!complete) {
            console.print("[desktop] the video player library (libmpv) lacks a function it needs; films cannot be shown");
            dlclose(handle);
            return;
        }
        // Kept open for the life of the process: its threads may outlive any one player.
        library = l;
        loaded = true;
    });
    return loaded ? &library : nullptr;
}

} // namespace platform::sdl
