// Where every module type is complete, so the context can own them. A module whose header is
// not written yet gets an empty stand-in here (its slot then stays null); once the header
// exists it is included instead. A module kept under another header name adds its include here.
#include "shell/AppContext.h"

#if __has_include("shell/Screen.h")
#include "shell/Screen.h"
#else
namespace lumetta { class Screen {}; }
#endif
#if __has_include("shell/Dispatcher.h")
#include "shell/Dispatcher.h"
#else
namespace lumetta { class Dispatcher {}; }
#endif
#if __has_include("shell/LocalFs.h")
#include "shell/LocalFs.h"
#else
namespace lumetta { class LocalFs {}; }
#endif
#if __has_include("shell/Texts.h")
#include "shell/Texts.h"
#else
namespace lumetta { class Texts {}; }
#endif
#if __has_include("shell/SoundPlayer.h")
#include "shell/SoundPlayer.h"
#else
namespace lumetta { class SoundPlayer {}; }
#endif
#if __has_include("library/Library.h")
#include "library/Library.h"
#else
namespace lumetta { class Library {}; }
#endif
#if __has_include("library/CatalogueUpdate.h")
#include "library/CatalogueUpdate.h"
#else
namespace lumetta { class CatalogueUpdate {}; }
#endif
#if __has_include("library/DownloadQueue.h")
#include "library/DownloadQueue.h"
#else
namespace lumetta { class DownloadQueue {}; }
#endif
#if __has_include("library/Playback.h")
#include "library/Playback.h"
#else
namespace lumetta { class Playback {}; }
#endif
#if __has_include("outreach/Analytics.h")
#include "outreach/Analytics.h"
#else
namespace lumetta { class Analytics {}; }
#endif
#if __has_include("screens/Virus.h")
#include "screens/Virus.h"
#else
namespace lumetta { class Virus {}; }
#endif
#if __has_include("screens/Effects.h")
#include "screens/Effects.h"
#else
namespace lumetta { class Effects {}; }
#endif
#if __has_include("screens/PageMain.h")
#include "screens/PageMain.h"
#else
namespace lumetta { class PageMain {}; }
#endif
#if __has_include("screens/PageStore.h")
#include "screens/PageStore.h"
#else
namespace lumetta { class PageStore {}; }
#endif
#if __has_include("screens/PageCartoons.h")
#include "screens/PageCartoons.h"
#else
namespace lumetta { class PageCartoons {}; }
#endif
#if __has_include("screens/PageInfo.h")
#include "screens/PageInfo.h"
#else
namespace lumetta { class PageInfo {}; }
#endif
#if __has_include("screens/PageMoreGames.h")
#include "screens/PageMoreGames.h"
#else
namespace lumetta { class PageMoreGames {}; }
#endif
#if __has_include("screens/ShareWindow.h")
#include "screens/ShareWindow.h"
#else
namespace lumetta { class ShareWindow {}; }
#endif
#if __has_include("outreach/Social.h")
#include "outreach/Social.h"
#else
namespace lumetta { class Social {}; }
#endif
#if __has_include("outreach/Rating.h")
#include "outreach/Rating.h"
#else
namespace lumetta { class Rating {}; }
#endif
#if __has_include("outreach/Admob.h")
#include "outreach/Admob.h"
#else
namespace lumetta { class Admob {}; }
#endif
#if __has_include("outreach/Reklama.h")
#include "outreach/Reklama.h"
#else
namespace lumetta { class Reklama {}; }
#endif
#if __has_include("outreach/Push.h")
#include "outreach/Push.h"
#else
namespace lumetta { class PushNotifications {}; }
#endif

namespace lumetta {

AppContext::AppContext(platform::Platform& platform, Settings settings, Profile profile)
    : platform(platform), settings(std::move(settings)), profile(std::move(profile)) {}

// Modules go in the reverse order of their making, so none outlives one it was given.
AppContext::~AppContext() {
    push.reset();
    reklama.reset();
    admob.reset();
    rating.reset();
    social.reset();
    shareWindow.reset();
    pageMoreGames.reset();
    pageInfo.reset();
    pageCartoons.reset();
    pageStore.reset();
    pageMain.reset();
    effects.reset();
    virus.reset();
    analytics.reset();
    playback.reset();
    downloadQueue.reset();
    catalogueUpdate.reset();
    library.reset();
    soundPlayer.reset();
    T.reset();
    localfs.reset();
    dispatcher.reset();
    screen.reset();
}

EpisodeRecord* AppContext::findEpisode(const std::string& id) {
    return Screen::getArrayObject(mediaStash ? &*mediaStash : nullptr, id);
}

} // namespace lumetta
