// The shared context as the outreach modules see it: the shell's (shell/AppContext.h) and the
// outreach modules beside it. An outreach module that reaches a peer takes this one; it holds
// nothing of the library or the screens, so nothing here can call up into them.
//
//   explicit Social(OutreachContext& ctx);
//   m_ctx.analytics->add("Share to " + network);
#pragma once

#include "shell/AppContext.h"

namespace lumetta {

class Analytics;         // add, post (outreach/Analytics.h)
class Social;            // make_share, facebook and vkontakte clients (outreach/Social.h)
class Rating;            // check, make, onRate (outreach/Rating.h)
class Admob;             // Init, Show, ShowFullScreen (outreach/Admob.h)
class Reklama;           // cross-promotion banner (outreach/Reklama.h)
class PushNotifications; // notification listener, device registration (outreach/Push.h)

struct OutreachContext : AppContext {
    using AppContext::AppContext;

    // Null until made at load (app/Modules.h).
    Analytics* analytics = nullptr;
    Social* social = nullptr;
    Rating* rating = nullptr;
    Admob* admob = nullptr;
    Reklama* reklama = nullptr;
    PushNotifications* push = nullptr;
};

} // namespace lumetta
