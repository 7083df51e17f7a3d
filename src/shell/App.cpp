// Start-up. The load steps run in a fixed order so that each module finds the ones it needs;
// the start sequence then starts each step without waiting for the asynchronous work of the
// one before.
//
// Other modules hook in at the named steps below (makeModules, loadSounds, openLibrary, ...):
// each step calls its module once the module's header exists.
#include "shell/App.h"

#include <algorithm>

#include "layouts/Layouts.h"
#include "shell/Screen.h"

// Each module is made once its header exists.
#if __has_include("shell/Dispatcher.h")
#include "shell/Dispatcher.h"
#define LUMETTA_HAS_DISPATCHER 1
#endif
#if __has_include("shell/Texts.h")
#include "shell/Texts.h"
#define LUMETTA_HAS_TEXTS 1
#endif
#if __has_include("shell/LocalFs.h")
#include "shell/LocalFs.h"
#define LUMETTA_HAS_LOCALFS 1
#endif
#if __has_include("shell/SoundPlayer.h")
#include "shell/SoundPlayer.h"
#define LUMETTA_HAS_SOUNDPLAYER 1
#endif
#if __has_include("library/Library.h")
#include "library/Library.h"
#define LUMETTA_HAS_LIBRARY 1
#endif
#if __has_include("library/CatalogueUpdate.h")
#include "library/CatalogueUpdate.h"
#define LUMETTA_HAS_CATALOGUEUPDATE 1
#endif
#if __has_include("library/DownloadQueue.h")
#include "library/DownloadQueue.h"
#define LUMETTA_HAS_DOWNLOADQUEUE 1
#endif
#if __has_include("library/Playback.h")
#include "library/Playback.h"
#define LUMETTA_HAS_PLAYBACK 1
#endif
#if __has_include("outreach/Analytics.h")
#include "outreach/Analytics.h"
#define LUMETTA_HAS_ANALYTICS 1
#endif
#if __has_include("screens/Virus.h")
#include "screens/Virus.h"
#define LUMETTA_HAS_VIRUS 1
#endif
#if __has_include("screens/Effects.h")
#include "screens/Effects.h"
#define LUMETTA_HAS_EFFECTS 1
#endif
#if __has_include("screens/PageMain.h")
#include "screens/PageMain.h"
#define LUMETTA_HAS_PAGEMAIN 1
#endif
#if __has_include("screens/PageStore.h")
#include "screens/PageStore.h"
#define LUMETTA_HAS_PAGESTORE 1
#endif
#if __has_include("screens/PageCartoons.h")
#include "screens/PageCartoons.h"
#define LUMETTA_HAS_PAGECARTOONS 1
#endif
#if __has_include("screens/PageInfo.h")
#include "screens/PageInfo.h"
#define LUMETTA_HAS_PAGEINFO 1
#endif
#if __has_include("screens/PageMoreGames.h")
#include "screens/PageMoreGames.h"
#define LUMETTA_HAS_PAGEMOREGAMES 1
#endif
#if __has_include("screens/ShareWindow.h")
#include "screens/ShareWindow.h"
#define LUMETTA_HAS_SHAREWINDOW 1
#endif
#if __has_include("outreach/Social.h")
#include "outreach/Social.h"
#define LUMETTA_HAS_SOCIAL 1
#endif
#if __has_include("outreach/Rating.h")
#include "outreach/Rating.h"
#define LUMETTA_HAS_RATING 1
#endif
#if __has_include("outreach/Admob.h")
#include "outreach/Admob.h"
#define LUMETTA_HAS_ADMOB 1
#endif
#if __has_include("outreach/Reklama.h")
#include "outreach/Reklama.h"
#define LUMETTA_HAS_REKLAMA 1
#endif
#if __has_include("outreach/Push.h")
#include "outreach/Push.h"
#define LUMETTA_HAS_PUSH 1
#endif

namespace lumetta {

namespace {

Profile configure(platform::Console& console, platform::Size screenPixels) {
    const int longSide = static_cast<int>(std::max(screenPixels.width, screenPixels.height));
    const int shortSide = static_cast<int>(std::min(screenPixels.width, screenPixels.height));
    console.print("Device screen resolution: " + std::to_string(longSide) + "x" + std::to_string(shortSide) +
                  " pixels");
    return chooseProfile(longSide);
}

ElementDescriptor borderDescriptor(double width, double height, platform::Anchor anchor, double x, double y) {
    ElementDescriptor d;
    d.id = "border";
    d.typee = ElementType::Rectangle;
    d.width = width;
    d.height = height;
    d.color = RGB{0, 0, 0};
    d.referencePoint = anchor;
    d.x = x;
    d.y = y;
    d.alpha = 1;
    return d;
}

} // namespace

App::App(platform::Platform& platform, Settings settings, platform::Size screenPixels, bool debug)
    : m_ctx(std::make_unique<AppContext>(platform, std::move(settings), configure(platform.console, screenPixels))) {
    m_ctx->_DEBUG = debug;
}

App::~App() {
    if (m_bordersToFront) m_bordersToFront->cancel();
    if (m_updateTimer) m_updateTimer->cancel();
    // The listeners hold this object; the runtime may outlive it.
    m_ctx->platform.runtime.setKeyListener({});
    m_ctx->platform.runtime.setSystemListener({});
}

void App::load() {
    auto& platform = m_ctx->platform;

    // 1. The notification that launched the app, if any, is handed over once listeners exist.
    m_launchNotification = platform.push.launchNotification();

    // 2. A children's app that plays films: no status bar, no dimming, no stale notifications.
    platform.system.hideStatusBar();
    platform.system.cancelNotifications();
    platform.system.setIdleTimer(false);

    // 3.-5. dateBuild, _DEBUG and the shared globals have their load values in AppContext.
    m_ctx->simulator = platform.system.info().isSimulator;

    // 4., 6. Modules and the profile's screen modules.
    makeModules();

    // 7. The nine sounds, loaded whole.
    loadSoundFiles();

    // 8. cachePath, tmpPath and resourcePath are platform.files' three directories.

    // 9. The root group, before any screen.
    m_ctx->rootGroup = platform.display.newGroup();
    platform.runtime.stage().root().insert(m_ctx->rootGroup);

    // 10.
    if (m_ctx->_DEBUG) {
        m_debugAids = std::make_unique<DebugAids>(*m_ctx);
        m_debugAids->install();
    }

    // 11.
    m_ctx->elements = layouts::forProfile(m_ctx->profile);

    // 12.-13.
    handLaunchNotification();
    registerListeners();
}

void App::makeModules() {
    auto& ctx = *m_ctx;
    ctx.screen = std::make_unique<Screen>(ctx);
    // In load order: rating, the social clients, cross-promotion, the idle animation, localfs,
    // the ad network, analytics, the texts; then the library, the dispatcher and the screens.
#ifdef LUMETTA_HAS_RATING
    ctx.rating = std::make_unique<Rating>(ctx);
#endif
#ifdef LUMETTA_HAS_SOCIAL
    ctx.social = std::make_unique<Social>(ctx);
#endif
#ifdef LUMETTA_HAS_REKLAMA
    ctx.reklama = std::make_unique<Reklama>(ctx);
#endif
#ifdef LUMETTA_HAS_VIRUS
    ctx.virus = std::make_unique<Virus>(ctx);
#endif
#ifdef LUMETTA_HAS_LOCALFS
    ctx.localfs = std::make_unique<LocalFs>(ctx.platform.files);
#endif
#ifdef LUMETTA_HAS_ADMOB
    ctx.admob = std::make_unique<Admob>(ctx);
#endif
#ifdef LUMETTA_HAS_ANALYTICS
    ctx.analytics = std::make_unique<Analytics>(ctx);
#endif
#ifdef LUMETTA_HAS_TEXTS
    ctx.T = std::make_unique<Texts>();
#endif
#ifdef LUMETTA_HAS_SOUNDPLAYER
    ctx.soundPlayer = std::make_unique<SoundPlayer>(ctx);
#endif
#ifdef LUMETTA_HAS_LIBRARY
    ctx.library = std::make_unique<Library>(ctx);
#endif
#ifdef LUMETTA_HAS_CATALOGUEUPDATE
    ctx.catalogueUpdate = std::make_unique<CatalogueUpdate>(ctx);
#endif
#ifdef LUMETTA_HAS_DOWNLOADQUEUE
    ctx.downloadQueue = std::make_unique<DownloadQueue>(ctx);
#endif
#ifdef LUMETTA_HAS_PLAYBACK
    ctx.playback = std::make_unique<Playback>(ctx);
#endif
#ifdef LUMETTA_HAS_DISPATCHER
    ctx.dispatcher = std::make_unique<Dispatcher>(ctx);
#endif
#ifdef LUMETTA_HAS_EFFECTS
    ctx.effects = std::make_unique<Effects>(ctx);
#endif
#ifdef LUMETTA_HAS_PAGEMAIN
    ctx.pageMain = std::make_unique<PageMain>(ctx);
#endif
#ifdef LUMETTA_HAS_PAGESTORE
    ctx.pageStore = std::make_unique<PageStore>(ctx);
#endif
#ifdef LUMETTA_HAS_PAGECARTOONS
    ctx.pageCartoons = std::make_unique<PageCartoons>(ctx);
#endif
#ifdef LUMETTA_HAS_PAGEINFO
    ctx.pageInfo = std::make_unique<PageInfo>(ctx);
#endif
#ifdef LUMETTA_HAS_PAGEMOREGAMES
    ctx.pageMoreGames = std::make_unique<PageMoreGames>(ctx);
#endif
#ifdef LUMETTA_HAS_SHAREWINDOW
    ctx.shareWindow = std::make_unique<ShareWindow>(ctx);
#endif
    // The push module (ctx.push) is made here once it exists.
}

void App::loadSoundFiles() {
#ifdef LUMETTA_HAS_SOUNDPLAYER
    if (m_ctx->soundPlayer) m_ctx->soundPlayer->loadSoundFiles();
#endif
}

void App::handLaunchNotification() {
    if (!m_launchNotification) return;
    // The push module's notification listener takes it here, before the start event.
}

void App::registerListeners() {
    auto& runtime = m_ctx->platform.runtime;
    // The notification listener of the push module is set on platform.push here.
    runtime.setSystemListener([this](const platform::SystemEvent& event) { return onSystemEvent(event); });
    runtime.setKeyListener([this](const platform::KeyEvent& event) {
#ifdef LUMETTA_HAS_DISPATCHER
        if (m_ctx->dispatcher) return m_ctx->dispatcher->onKey(event);
#endif
        (void)event;
        return true; // the platform's own handling of a key never happens
    });
    // No per-frame collection: shared_ptr frees a removed object and its pictures as soon as
    // the last owner lets go, which is within the frame that removed it.
}

bool App::onSystemEvent(const platform::SystemEvent& event) {
    if (event.type == platform::SystemEventType::ApplicationStart) runStartSequence();
    return true;
}

void App::runStartSequence() {
    createBorders();
    showSplash();
    loadSounds();
    makeIdleFigures();
    openLibrary();
    checkRating();
    // Outside timerStash: the change from the splash to the home screen must not cancel it.
    m_updateTimer = m_ctx->platform.runtime.timers().start(3000, 1, [this](int) { startCatalogueUpdate(); });
    initAdNetwork();
    fetchCrossPromotion();
}

void App::createBorders() {
    const double w = m_ctx->profile.contentWidth;
    const double h = m_ctx->profile.contentHeight;
    const ElementDescriptor descriptors[] = {
        borderDescriptor(200, h, platform::Anchor::TopRight, 0, 0),   // left of the content
        borderDescriptor(200, h, platform::Anchor::TopLeft, w, 0),    // right of it
        borderDescriptor(w, 200, platform::Anchor::TopLeft, 0, h),    // below it
        borderDescriptor(w, 200, platform::Anchor::BottomLeft, 0, 0), // above it
    };
    m_borders = m_ctx->platform.display.newGroup();
    m_borders->setName("borders");
    for (const auto& d : descriptors)
        if (auto border = m_ctx->screen->create(&d)) m_borders->insert(border);
    m_ctx->platform.runtime.stage().root().insert(m_borders);

    // Whatever a screen or an animation draws outside the content stays covered.
    std::weak_ptr<platform::Group> borders = m_borders;
    m_bordersToFront = m_ctx->platform.runtime.frames().add([borders] {
        if (auto b = borders.lock(); b && !b->isRemoved()) b->toFront();
    });
}

void App::showSplash() {
    if (auto splash = m_ctx->screen->create(m_ctx->elements.main_page.find("splash")))
        m_ctx->rootGroup->insert(splash);
    m_ctx->screen->delay(1000, 1, [this](int) { startMainPage(); });
}

void App::startMainPage() {
#ifdef LUMETTA_HAS_DISPATCHER
    if (m_ctx->dispatcher) {
        m_ctx->dispatcher->startMainPage();
        return;
    }
#endif
    // Until the home screen module exists: an empty home screen.
    m_ctx->rootGroup = m_ctx->screen->empty();
    m_ctx->location.clear();
    m_ctx->isMain = true;
}

void App::loadSounds() {
    // Sound settings read or created, and the music started if it is on.
#ifdef LUMETTA_HAS_SOUNDPLAYER
    if (m_ctx->soundPlayer) m_ctx->soundPlayer->load_sounds();
#endif
}

void App::makeIdleFigures() {
#ifdef LUMETTA_HAS_VIRUS
    if (m_ctx->virus) m_ctx->virus->init();
#endif
}

void App::openLibrary() {
    // The library file is read, or seeded on the first start.
#ifdef LUMETTA_HAS_LIBRARY
    if (m_ctx->library) m_ctx->library->openLibrary();
#endif
#ifdef LUMETTA_HAS_ANALYTICS
    // No flow of the app sends the counts: they go out here, once a start finds earlier days.
    if (m_ctx->analytics) m_ctx->analytics->sendEarlierDays();
#endif
}

void App::checkRating() {
    // The rating prompt check with dateBuild and the texts of m_rate (ctx.rating).
}

void App::startCatalogueUpdate() {
#ifdef LUMETTA_HAS_CATALOGUEUPDATE
    if (m_ctx->catalogueUpdate) m_ctx->catalogueUpdate->update();
#endif
}

void App::initAdNetwork() {
    // The ad network's Init (ctx.admob).
}

void App::fetchCrossPromotion() {
    // The cross-promotion banner's list from the server (ctx.reklama).
}

} // namespace lumetta
