// The settings window of the home screen: it slides down over a dimmer and holds the check
// marks of the sounds and the music, each at alpha 1 when its setting is on and 0.01 when off
// (still taking the tap that switches it back on). Closing fades the dimmer out over 1000 ms
// and only then removes the window, so it cannot be opened again before that. An opening or a
// close that the home screen's twenty-minute reset cuts short ends at once.
//
//   window.reset(homeGroup);   // at every build of the home screen: no window
//   window.open();             // "open_settings" or the menu key
//   window.refresh();          // after a mark switched its setting
//   window.close();            // "close_settings", the back or the menu key
#pragma once

#include "platform/Group.h"

namespace lumetta {

struct AppContext;

class SettingsWindow {
public:
    explicit SettingsWindow(AppContext& ctx) : m_ctx(ctx) {}

    void reset(const platform::GroupPtr& home);
    void open();
    void close();
    void refresh();

    // The window, also while it closes; null once removed.
    const platform::GroupPtr& group() const { return m_group; }

private:
    AppContext& m_ctx;
    platform::GroupPtr m_home;
    platform::GroupPtr m_group;
    bool m_closing = false;
};

} // namespace lumetta
