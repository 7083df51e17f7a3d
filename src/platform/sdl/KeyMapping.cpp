/*
 * Turns an SDL key code into a phone key's name with one stateless switch; nullopt means the key
 * stands for none.
 */
#include "platform/sdl/KeyMapping.h"

namespace platform::sdl {

std::optional<std::string> keyNameFor(SDL_Keycode key, Uint16 modifiers) {
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK: return "back";
    case SDLK_F1:
    case SDLK_MENU:
    case SDLK_APPLICATION: return "menu";
    case SDLK_F3:
    case SDLK_AC_SEARCH: return "search";
    case SDLK_f:
        if (modifiers & KMOD_CTRL) return "search";
        return std::nullopt;
    // Key codes ignore Shift, so on a US layout typing + arrives as SDLK_EQUALS.
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
    case SDLK_VOLUMEUP: return "volumeUp";
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
    case SDLK_VOLUMEDOWN: return "volumeDown";
    default: return std::nullopt;
    }
}

} // namespace platform::sdl
