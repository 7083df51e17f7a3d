// The shared context as the screens see it: everything below them (library/LibraryContext.h)
// and the screens' own modules. It is the whole context: the top makes this one and hands
// each module the view of its layer.
//
//   explicit PageMain(ScreensContext& ctx);
//   if (m_ctx.effects) m_ctx.effects->rotate_kettlebot();
#pragma once

#include "library/LibraryContext.h"

namespace lumetta {

class Virus;         // the idle animation (screens/Virus.h)
class Effects;       // lightLamp, lightTablo, onScreen, rotate_pointers, rotate_kettlebot (screens/Effects.h)
class PageMain;      // home screen and its panel and windows (screens/PageMain.h)
class PageStore;
class PageCartoons;
class PageInfo;
class PageMoreGames;
class ShareWindow;   // the share window over an episode card (screens/ShareWindow.h)

struct ScreensContext : LibraryContext {
    using LibraryContext::LibraryContext;

    // Null until made at load (app/Modules.h).
    Virus* virus = nullptr;
    Effects* effects = nullptr;
    PageMain* pageMain = nullptr;
    PageStore* pageStore = nullptr;
    PageCartoons* pageCartoons = nullptr;
    PageInfo* pageInfo = nullptr;
    PageMoreGames* pageMoreGames = nullptr;
    ShareWindow* shareWindow = nullptr;
};

} // namespace lumetta
