// The share window over an episode card: a dimmer, a picture and the buttons "fb" and "vk",
// fading in over 700 ms. It lives in a top-level group of its own and its fades stay out of
// the screens' stashes, so a screen change leaves it showing until its dimmer is tapped.
//
//   ctx.shareWindow->open();    // "social" on the info screen; needs ctx.current_id
//   ctx.shareWindow->close();   // "close_social", and sharing before it starts
#pragma once

#include "platform/Group.h"
#include "platform/Transitions.h"

namespace lumetta {

struct AppContext;

class ShareWindow {
public:
    explicit ShareWindow(AppContext& ctx) : m_ctx(ctx) {}
    ~ShareWindow() {
        if (m_fade) m_fade->cancel(); // its completion calls back into this module
    }

    void open();
    void close();

    // The window, also while it fades out; null once removed.
    const platform::GroupPtr& group() const { return m_group; }

private:
    AppContext& m_ctx;
    platform::GroupPtr m_group;
    bool m_closing = false;
    platform::TransitionHandle m_fade;
};

} // namespace lumetta
