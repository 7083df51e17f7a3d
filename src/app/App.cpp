// Start-up. The load steps run in a fixed order so that each module finds the ones it needs;
// the start sequence then starts each step without waiting for the asynchronous work of the
// one before.
#include "app/App.h"

#include <algorithm>

#include "layouts/Layouts.h"
#include "library/CatalogueUpdate.h"
#include "library/Library.h"
#include "outreach/Admob.h"
#include "outreach/Analytics.h"
#include "outreach/Push.h"
#include "outreach/Rating.h"
#include "outreach/Reklama.h"
#include "screens/Virus.h"
#include "shell/Screen.h"
#include "shell/SoundPlayer.h"
#include "shell/StaleTemporaries.h"
#include "shell/Texts.h"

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
    : m_ctx(std::make_unique<ScreensContext>(platform, std::move(settings), configure(platform.console, screenPixels))) {
    m_ctx->_DEBUG = debug;
    // Every picture the app decodes is held to the bounds first, wherever it comes from.
    const Settings& s = m_ctx->settings;
    const auto pixels = [](long v) { return static_cast<int>(std::min<long>(v, 1L << 30)); };
    platform.display.graphics().setPictureBounds(
        {.maxWidth = pixels(s.pictureMaxWidth), .maxHeight = pixels(s.pictureMaxHeight), .maxFileBytes = s.pictureMaxBytes},
        [&console = platform.console](const std::string& line) { console.print(line); });
}

App::~App() {
    if (m_bordersToFront) m_bordersToFront->cancel();
    if (m_updateTimer) m_updateTimer->cancel();
    // The listeners hold this object; the runtime may outlive it.
    m_ctx->platform.runtime.setKeyListener({});
    m_ctx->platform.runtime.setSystemListener({});
    m_ctx->platform.push.setListener({});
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
    m_modules.make(*m_ctx);
}

void App::loadSoundFiles() {
    m_ctx->soundPlayer->loadSoundFiles();
}

void App::handLaunchNotification() {
    if (!m_launchNotification) return;
    // Before the start event, so its alert is up when the splash and the home screen come.
    m_ctx->push->onNotification(*m_launchNotification);
}

void App::registerListeners() {
    auto& runtime = m_ctx->platform.runtime;
    m_ctx->platform.push.setListener([this](const platform::Notification& n) { m_ctx->push->onNotification(n); });
    runtime.setSystemListener([this](const platform::SystemEvent& event) { return onSystemEvent(event); });
    runtime.setKeyListener([this](const platform::KeyEvent& event) {
        return m_ctx->dispatcher->onKey(event);
    });
    // No per-frame collection: shared_ptr frees a removed object and its pictures as soon as
    // the last owner lets go, which is within the frame that removed it.
}

bool App::onSystemEvent(const platform::SystemEvent& event) {
    if (event.type == platform::SystemEventType::ApplicationStart) runStartSequence();
    // Days counted before a long pause go out when the app comes back, as at a start.
    if (event.type == platform::SystemEventType::ApplicationResume) m_ctx->analytics->sendEarlierDays();
    return true;
}

void App::runStartSequence() {
    createBorders();
    showSplash();
    loadSounds();
    makeIdleFigures();
    removeStaleTemporaries(m_ctx->platform.files.directory(platform::BaseDir::Documents), m_ctx->profile.language,
                           m_ctx->platform.console);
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
    m_ctx->dispatcher->startMainPage();
}

void App::loadSounds() {
    // Sound settings read or created, and the music started if it is on.
    m_ctx->soundPlayer->load_sounds();
}

void App::makeIdleFigures() {
    m_ctx->virus->init();
}

void App::openLibrary() {
    // The library file is read, or seeded on the first start.
    m_ctx->library->openLibrary();
    // No flow of the app sends the counts: they go out here when a start finds earlier days,
    // at a resume, and at the first event of a new day (Analytics::add).
    m_ctx->analytics->sendEarlierDays();
}

void App::checkRating() {
    const auto rate = [this](int n) { return m_ctx->T->text("m_rate", m_ctx->profile.language, n); };
    m_ctx->rating->check(m_ctx->dateBuild, rate(1), rate(2), rate(3), rate(4));
}

void App::startCatalogueUpdate() {
    m_ctx->catalogueUpdate->update();
}

void App::initAdNetwork() {
    m_ctx->admob->Init();
}

void App::fetchCrossPromotion() {
    m_ctx->reklama->adsLoadFromNet();
}

} // namespace lumetta
