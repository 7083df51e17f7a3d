// The one touch handler of every button, the screen changes, and the hardware keys.
//
//   obj->setTouchListener([&](const auto& e) { return ctx.dispatcher->onPressedButton(e); });
//   ctx.dispatcher->rebuild("store");      // a screen rebuilding itself after a library change
//   ctx.dispatcher->startPage("s");        // slide the back button out, then the catalogue
//
// onPressedButton acts on the tapped object's name alone: the first matching row of its table
// (Dispatcher.cpp) acts, every other name only plays its tap sound.
#pragma once

#include <string>

#include "platform/DisplayObject.h"
#include "platform/Events.h"
#include "platform/Touch.h"

namespace lumetta {

struct AppContext;

class Dispatcher {
public:
    static constexpr double kBackSlideMs = 500;

    explicit Dispatcher(AppContext& ctx) : m_ctx(ctx) {}

    // Acts on the ended phase only. Always true, so the touch goes no further.
    bool onPressedButton(const platform::TouchEvent& event);
    // A made-up ended tap on a bare object holding only this name.
    void rebuild(const std::string& name);

    void startMainPage();
    void startStorePage();
    void startCartoonsPage();
    // "m", "s" or "c": the back button of that code slides to where its screen brought it in
    // from, then that screen is built; without the button, home at once.
    void startPage(const std::string& code);

    // Back, menu and search press the button they stand for; volume keys change the master
    // volume. Always true: the platform's own handling of a key never happens.
    bool onKey(const platform::KeyEvent& event);
    void onExit();

private:
    void dispatch(const std::string& name, const platform::DisplayObjectPtr& target);
    enum class Switch { Sound, Music };
    void flip(Switch which);
    void showRatingMenu();
    void showDeleteQuestion();
    void openEpisode(const std::string& id);
    platform::DisplayObjectPtr findOnScreen(const std::string& name) const;

    AppContext& m_ctx;
};

} // namespace lumetta
