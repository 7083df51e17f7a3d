// The decoration effects every screen uses: the lamp blink, the board-lamp flash, the
// monitor's switch-off and the info screen's pointer swing, plus the home screen's kettlebot
// shake. Every timer and transition they start goes into the screens' stashes, so a screen
// change ends them.
//
//   ctx.effects->lightLamp(Screen::getObject(group, "lamp1"));   // null: nothing happens
//   ctx.effects->onScreen("screen2");                             // looked up in the whole display
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/DisplayObject.h"
#include "platform/Geometry.h"

namespace lumetta {

struct ScreensContext;

class Effects {
public:
    explicit Effects(ScreensContext& ctx) : m_ctx(ctx) {}

    // Three blinks of slowing pace over 5.8 s; a second call overlays a second set.
    void lightLamp(const platform::DisplayObjectPtr& lamp);
    // On for four seconds.
    void lightTablo(const platform::DisplayObjectPtr& lamp);
    // The monitor shines, then collapses into a line and a dot like an old picture tube,
    // and is back at its size at rest, dark, after 4.25 s.
    void onScreen(const std::string& name);
    // Swings pointer1 and pointer2 of the current screen and brings them back where they began.
    void rotate_pointers();
    // Shakes the kettlebot of the most recently built home screen (the tablet's character).
    void rotate_kettlebot();

private:
    platform::Size restingSize(const platform::DisplayObjectPtr& object);

    ScreensContext& m_ctx;
    // Monitors' sizes as first seen, for objects that are not pictures (a picture's rest size
    // is its bitmap's); a repeated switch-off must not take a half-collapsed size for rest.
    std::map<const platform::DisplayObject*, std::pair<std::weak_ptr<platform::DisplayObject>, platform::Size>> m_rest;
    // The shake's angle; unset counts as 5, so the first shake goes to -5 and later ones
    // carry on the alternation.
    std::optional<double> m_shakeAngle;
};

} // namespace lumetta
