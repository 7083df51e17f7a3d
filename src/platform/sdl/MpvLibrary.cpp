/*
 * Binds the libmpv functions the player needs at run time, so the program can start on a machine
 * without the library. The work happens once, in the first call of get, and its outcome is kept in
 * statics that later calls read. Null means no film can be shown.
 */
#include "platform/sdl/MpvLibrary.h"

#include <mutex>
#include <string>

#include "platform/SharedLibrary.h"

namespace platform::sdl {

const MpvLibrary* MpvLibrary::get(Console& console) {
    static std::once_flag once;
    static MpvLibrary library;
    static bool loaded = false;
    std::call_once(once, [&] {
        const auto opened = openLateLibrary({"libmpv.so.2", "libmpv.so.1", "libmpv.so"}, library, [](void* handle, MpvLibrary& l) {
            // Each name must match the type of the pointer it fills, and a function added to the
            // table needs its own line here.
            return bindSymbol(handle, "mpv_create", l.create) &&
                   bindSymbol(handle, "mpv_set_option_string", l.set_option_string) &&
                   bindSymbol(handle, "mpv_initialize", l.initialize) && bindSymbol(handle, "mpv_command", l.command) &&
                   bindSymbol(handle, "mpv_command_string", l.command_string) &&
                   bindSymbol(handle, "mpv_terminate_destroy", l.terminate_destroy) &&
                   bindSymbol(handle, "mpv_wait_event", l.wait_event);
        });
        if (opened == LateLibrary::NotInstalled)
            console.print("[desktop] the video player library (libmpv) is not installed (tried libmpv.so.2, "
                          "libmpv.so.1, libmpv.so); films cannot be shown");
        else if (opened == LateLibrary::Incomplete)
            console.print("[desktop] the video player library (libmpv) lacks a function it needs; films cannot be shown");
        loaded = opened == LateLibrary::Opened;
    });
    // A partly bound table is never handed out, so callers need to test only the returned pointer,
    // not each function.
    return loaded ? &library : nullptr;
}

} // namespace platform::sdl
