#include "app/Modules.h"

#include "app/Dispatcher.h"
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
#include "screens/ScreensContext.h"
#include "screens/ShareWindow.h"
#include "screens/Virus.h"
#include "shell/LocalFs.h"
#include "shell/Screen.h"
#include "shell/SoundPlayer.h"
#include "shell/Texts.h"

namespace lumetta {

namespace {

// The owner keeps the module; the context gets the pointer the modules use.
template <class Module>
Module* keep(std::unique_ptr<Module>& owner, std::unique_ptr<Module> made) {
    owner = std::move(made);
    return owner.get();
}

// As unique_ptr::reset did when the context owned the modules: the pointer is null while the
// module is destroyed and after.
template <class Module, class Seen>
void drop(std::unique_ptr<Module>& owner, Seen*& seen) {
    seen = nullptr;
    owner.reset();
}

} // namespace

Modules::Modules() = default;

void Modules::make(ScreensContext& ctx) {
    m_ctx = &ctx;
    ctx.screen = keep(screen, std::make_unique<Screen>(ctx));
    // In load order: rating, the social clients, cross-promotion, the idle animation, localfs,
    // the ad network, analytics, the texts; then the library, the dispatcher and the screens.
    ctx.rating = keep(rating, std::make_unique<Rating>(ctx));
    ctx.social = keep(social, std::make_unique<Social>(ctx));
    ctx.reklama = keep(reklama, std::make_unique<Reklama>(ctx));
    ctx.virus = keep(virus, std::make_unique<Virus>(ctx));
    ctx.localfs = keep(localfs, std::make_unique<LocalFs>(ctx.platform.files, &ctx.platform.console));
    ctx.admob = keep(admob, std::make_unique<Admob>(ctx));
    ctx.analytics = keep(analytics, std::make_unique<Analytics>(ctx));
    ctx.T = keep(T, std::make_unique<Texts>());
    ctx.soundPlayer = keep(soundPlayer, std::make_unique<SoundPlayer>(ctx));
    ctx.library = keep(library, std::make_unique<Library>(ctx));
    ctx.catalogueUpdate = keep(catalogueUpdate, std::make_unique<CatalogueUpdate>(ctx));
    ctx.downloadQueue = keep(downloadQueue, std::make_unique<DownloadQueue>(ctx));
    ctx.playback = keep(playback, std::make_unique<Playback>(ctx));
    ctx.dispatcher = keep(dispatcher, std::make_unique<Dispatcher>(ctx));
    ctx.effects = keep(effects, std::make_unique<Effects>(ctx));
    ctx.pageMain = keep(pageMain, std::make_unique<PageMain>(ctx));
    ctx.pageStore = keep(pageStore, std::make_unique<PageStore>(ctx));
    ctx.pageCartoons = keep(pageCartoons, std::make_unique<PageCartoons>(ctx));
    ctx.pageInfo = keep(pageInfo, std::make_unique<PageInfo>(ctx));
    ctx.pageMoreGames = keep(pageMoreGames, std::make_unique<PageMoreGames>(ctx));
    ctx.shareWindow = keep(shareWindow, std::make_unique<ShareWindow>(ctx));
    ctx.push = keep(push, std::make_unique<PushNotifications>(ctx));

    // A share closes the share window, a screen's, before it starts.
    social->closeShareWindow = [&ctx] {
        if (ctx.shareWindow) ctx.shareWindow->close();
    };
}

// In the reverse order of their making, so none outlives one it was given.
Modules::~Modules() {
    if (!m_ctx) return;
    auto& ctx = *m_ctx;
    drop(push, ctx.push);
    drop(reklama, ctx.reklama);
    drop(admob, ctx.admob);
    drop(rating, ctx.rating);
    drop(social, ctx.social);
    drop(shareWindow, ctx.shareWindow);
    drop(pageMoreGames, ctx.pageMoreGames);
    drop(pageInfo, ctx.pageInfo);
    drop(pageCartoons, ctx.pageCartoons);
    drop(pageStore, ctx.pageStore);
    drop(pageMain, ctx.pageMain);
    drop(effects, ctx.effects);
    drop(virus, ctx.virus);
    drop(analytics, ctx.analytics);
    drop(playback, ctx.playback);
    drop(downloadQueue, ctx.downloadQueue);
    drop(catalogueUpdate, ctx.catalogueUpdate);
    drop(library, ctx.library);
    drop(soundPlayer, ctx.soundPlayer);
    drop(T, ctx.T);
    drop(localfs, ctx.localfs);
    drop(dispatcher, ctx.dispatcher);
    drop(screen, ctx.screen);
}

} // namespace lumetta
