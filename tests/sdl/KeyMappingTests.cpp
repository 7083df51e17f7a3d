/*
 * Checks how a desktop key press, given as SDL's key code and modifier bits, becomes the name of a
 * phone key. keyNameFor gives an optional, which is empty for keys that have no such meaning.
 */
#include <gtest/gtest.h>

#include "platform/sdl/KeyMapping.h"

using platform::sdl::keyNameFor;

TEST(KeyMapping, DesktopKeysStandInForThePhonesKeys) {
    struct Case {
        SDL_Keycode key;
        // SDL has separate bits for the left and the right Ctrl; the search case sets the left
        // one.
        Uint16 modifiers;
        const char* name; // null: no phone key
    };
    const Case cases[] = {
        {SDLK_ESCAPE, KMOD_NONE, "back"},
        {SDLK_BACKSPACE, KMOD_NONE, "back"},
        {SDLK_AC_BACK, KMOD_NONE, "back"},
        {SDLK_F1, KMOD_NONE, "menu"},
        {SDLK_MENU, KMOD_NONE, "menu"},
        {SDLK_F3, KMOD_NONE, "search"},
        {SDLK_f, KMOD_LCTRL, "search"},
        {SDLK_f, KMOD_NONE, nullptr}, // a plain f is typing, not search
        {SDLK_PLUS, KMOD_NONE, "volumeUp"},
        {SDLK_EQUALS, KMOD_NONE, "volumeUp"},
        {SDLK_KP_PLUS, KMOD_NONE, "volumeUp"},
        {SDLK_MINUS, KMOD_NONE, "volumeDown"},
        {SDLK_KP_MINUS, KMOD_NONE, "volumeDown"},
        {SDLK_RETURN, KMOD_NONE, nullptr},
        {SDLK_m, KMOD_NONE, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.key));
        const auto name = keyNameFor(c.key, c.modifiers);
        if (c.name) {
            // Stops the test here, since the next line reads the optional's value.
            ASSERT_TRUE(name);
            EXPECT_EQ(*name, c.name);
        } else {
            EXPECT_FALSE(name);
        }
    }
}
