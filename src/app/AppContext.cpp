// Where every module type is complete, so the context can own them.
#include "shell/AppContext.h"

#include "library/CatalogueUpdate.h"
#include "library/DownloadQueue.h"
#include "library/Library.h"
#include "library/Playback.h"
#include "outreach/Admob.h"
#include "outreach/Analytics.h"
#include "outreach/Push.h"
#include "outreach/Rating.h"
#include "outreach/Reklama.h"
#include "outreach/Social.h"
#include "screens/Effects.h"
#include "screens/PageCartoons.h"
#include "screens/PageInfo.h"
#include "screens/PageMain.h"
#include "screens/PageMoreGames.h"
#include "screens/PageStore.h"
#include "screens/ShareWindow.h"
#include "screens/Virus.h"
#include "app/Dispatcher.h"
#include "shell/LocalFs.h"
#include "shell/Screen.h"
#include "shell/SoundPlayer.h"
#include "shell/Texts.h"

namespace lumetta {

// Inside the parentheses the names mean the parameters, outside them the members. The moved
// parameters must not be read in a body added later.
AppContext::AppContext(platform::Platform& platform, Settings settings, Profile profile)
    : platform(platform), settings(std::move(settings)), profile(std::move(profile)) {}

// Modules go in the reverse order of their making, so none outlives one it was given.
AppContext::~AppContext() {
    // The explicit resets fix the order, push first and screen last; without them it would follow
    // the members' declaration order in the header. A new module's line belongs where it mirrors
    // its place in the making.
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
    // An unset mediaStash is passed on as a null list. Callers must test the result for null, and
    // look the record up again after a screen teardown, as Dispatcher::openEpisode does, instead
    // of keeping the pointer.
    return Screen::getArrayObject(mediaStash ? &*mediaStash : nullptr, id);
}

} // namespace lumetta
