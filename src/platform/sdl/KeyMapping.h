// The desktop keyboard standing in for the phone's hardware keys.
//
//   keyNameFor(SDLK_ESCAPE, KMOD_NONE);   // "back"
//   keyNameFor(SDLK_f, KMOD_LCTRL);       // "search"
//
// back: Escape, Backspace, AC Back. menu: F1, Menu. search: F3, Ctrl+F.
// volumeUp: +, =, keypad plus. volumeDown: -, keypad minus. Anything else is no phone key.
#pragma once

#include <optional>
#include <string>

#include <SDL.h>

namespace platform::sdl {

std::optional<std::string> keyNameFor(SDL_Keycode key, Uint16 modifiers);

} // namespace platform::sdl
