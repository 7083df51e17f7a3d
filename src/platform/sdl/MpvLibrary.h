// libmpv, opened the first time a film is played rather than at start: the player and the whole
// libav stack behind it are most of the libraries the program would otherwise load before its
// first frame, and most sessions show the home screen long before any film.
//
//   if (const MpvLibrary* mpv = MpvLibrary::get(console)) mpv_handle* h = mpv->create();
#pragma once

#include <mpv/client.h>

#include "platform/Console.h"

namespace platform::sdl {

struct MpvLibrary {
    decltype(&mpv_create) create = nullptr;
    decltype(&mpv_set_option_string) set_option_string = nullptr;
    decltype(&mpv_initialize) initialize = nullptr;
    decltype(&mpv_command) command = nullptr;
    decltype(&mpv_command_string) command_string = nullptr;
    decltype(&mpv_terminate_destroy) terminate_destroy = nullptr;
    decltype(&mpv_wait_event) wait_event = nullptr;

    // Null when libmpv cannot be opened (said once on the console); tried once per process.
    static const MpvLibrary* get(Console& console);
};

} // namespace platform::sdl
