// What every module may ask of the one dispatcher of buttons and keys, without knowing the
// top of the app that implements it (app/Dispatcher.h).
//
//   obj->setTouchListener([&](const auto& e) { return ctx.dispatcher->onPressedButton(e); });
//   ctx.dispatcher->rebuild("store");      // a screen rebuilding itself after a library change
//   ctx.dispatcher->startPage("s");        // slide the back button out, then the catalogue
#pragma once

#include <string>

#include "platform/Events.h"
#include "platform/Touch.h"

namespace lumetta {

class Buttons {
public:
    virtual ~Buttons() = default;

    // Acts on the ended phase only. Always true, so the touch goes no further.
    virtual bool onPressedButton(const platform::TouchEvent& event) = 0;
    // A made-up ended tap on a bare object holding only this name.
    virtual void rebuild(const std::string& name) = 0;

    virtual void startMainPage() = 0;
    virtual void startStorePage() = 0;
    virtual void startCartoonsPage() = 0;
    // "m", "s" or "c": the back button of that code slides to where its screen brought it in
    // from, then that screen is built; without the button, home at once.
    virtual void startPage(const std::string& code) = 0;

    // Back, menu and search press the button they stand for; volume keys change the master
    // volume. Always true: the platform's own handling of a key never happens.
    virtual bool onKey(const platform::KeyEvent& event) = 0;
    virtual void onExit() = 0;
};

} // namespace lumetta
