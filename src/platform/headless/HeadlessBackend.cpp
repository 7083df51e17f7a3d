#include "platform/headless/HeadlessBackend.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/AdPlacement.h"
#include "platform/headless/TreeDump.h"

namespace platform::headless {

namespace {

// A killed run cannot remove its folders: the next backend that makes one removes them.
HeadlessOptions withDirectories(HeadlessOptions options, std::vector<std::unique_ptr<PrivateFolder>>& owned) {
    std::error_code ec;
    const std::string base = std::filesystem::temp_directory_path(ec).string();
    for (auto [dir, role] : {std::pair{&options.documentsDir, "documents"}, std::pair{&options.temporaryDir, "tmp"},
                             std::pair{&options.resourcesDir, "resources"}}) {
        if (!dir->empty()) continue;
        auto folder = std::make_unique<PrivateFolder>(base, "lumetta-headless-" + std::string(role));
        *dir = folder->path();
        if (!dir->empty()) owned.push_back(std::move(folder));
    }
    return options;
}

SystemInfo systemInfo(const HeadlessOptions& o) {
    SystemInfo info;
    // Portrait terms, as a phone reports its screen.
    info.pixelWidth = std::min(o.screenWidth, o.screenHeight);
    info.pixelHeight = std::max(o.screenWidth, o.screenHeight);
    info.isSimulator = o.isSimulator;
    info.model = o.model;
    info.appVersion = o.appVersion;
    info.platformName = "Linux";
    info.appName = "Lumetta";
    return info;
}

double gridTime(std::uint64_t frameIndex) {
    return static_cast<double>(frameIndex) * 1000.0 / 60.0;
}

} // namespace

HeadlessBackend::HeadlessBackend(HeadlessOptions options)
    : m_options(withDirectories(std::move(options), m_ownedDirs)),
      m_runtime(m_options.contentSize),
      m_letterbox(render::Letterbox::fit(m_options.contentSize, m_options.screenWidth, m_options.screenHeight)),
      m_files(std::make_unique<FakeFiles>(m_options.documentsDir, m_options.temporaryDir, m_options.resourcesDir)),
      m_display(m_graphics, *m_files, m_runtime.stage()),
      m_video(m_runtime),
      m_fakeHttp(m_runtime),
      m_http(m_options.http ? m_options.http : &m_fakeHttp),
      m_system(std::make_unique<FakeSystem>(systemInfo(m_options), m_letterbox)) {
    // Nothing here needs a window or a sound card; keep SDL from looking for either.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    m_console.setEcho(m_options.echoConsole);
    m_console.setKeepLines(true);
    m_platform.reset(new Platform{m_runtime, m_display, m_dialogs, m_audio, m_video, *m_http, *m_files, *m_system,
                                  m_facebook, m_ads, m_push, m_ratePopup, m_mail, m_console});
}

HeadlessBackend::~HeadlessBackend() {
    m_screen.reset();
}

void HeadlessBackend::stepTo(double ms) {
    m_fakeHttp.deliverDue(ms);
    m_runtime.frame(ms);
}

void HeadlessBackend::advance(double ms) {
    if (ms > 0) m_targetMs += ms;
    // A microsecond of slack absorbs the rounding of long sums (999 + 1, or hours of kFrameMs
    // steps), so each step reaches the frame it adds up to; it is far below a frame.
    while (gridTime(m_frameIndex + 1) <= m_targetMs + 1e-3) {
        ++m_frameIndex;
        stepTo(gridTime(m_frameIndex));
    }
}

void HeadlessBackend::frame() {
    ++m_frameIndex;
    m_targetMs = std::max(m_targetMs, gridTime(m_frameIndex));
    stepTo(gridTime(m_frameIndex));
}

std::optional<Point> HeadlessBackend::centreOf(const std::string& name) {
    auto object = m_runtime.stage().findFrontmost(name);
    if (!object) return std::nullopt;
    const Bounds b = object->worldBounds();
    return Point{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

bool HeadlessBackend::tap(const std::string& name) {
    auto centre = centreOf(name);
    if (!centre) return false;
    tapAt(centre->x, centre->y);
    return true;
}

// An open alert is modal, as on a device and in the desktop window: touches and every key but
// back stop at it, so a script can only reach states that a user can.
bool HeadlessBackend::isModal() const {
    return m_dialogs.openAlert() != nullptr;
}

void HeadlessBackend::tapAt(double x, double y) {
    if (isModal()) return;
    stage().dispatchTouch(TouchPhase::Began, {x, y});
    stage().dispatchTouch(TouchPhase::Ended, {x, y});
}

void HeadlessBackend::drag(double x1, double y1, double x2, double y2, int steps) {
    if (isModal()) return;
    steps = std::max(1, steps);
    stage().dispatchTouch(TouchPhase::Began, {x1, y1});
    for (int i = 1; i <= steps; ++i) {
        frame();
        const double t = static_cast<double>(i) / steps;
        stage().dispatchTouch(TouchPhase::Moved, {x1 + (x2 - x1) * t, y1 + (y2 - y1) * t});
    }
    stage().dispatchTouch(TouchPhase::Ended, {x2, y2});
}

bool HeadlessBackend::touch(const std::string& name, TouchPhase phase) {
    auto centre = centreOf(name);
    if (!centre) return false;
    if (!isModal()) stage().dispatchTouch(phase, *centre);
    return true;
}

bool HeadlessBackend::key(const std::string& name, KeyPhase phase) {
    const auto swallowed = std::find(m_swallowedUps.begin(), m_swallowedUps.end(), name);
    if (phase == KeyPhase::Down && isModal()) {
        // The back key dismisses the alert; every key's release then belongs to the alert
        // (once: a key is released once however often a script presses it).
        if (name == "back") m_dialogs.dismissOpenAlert();
        if (swallowed == m_swallowedUps.end()) m_swallowedUps.push_back(name);
        return true;
    }
    // A key pressed again was let go in between, though no release was sent: the release owed
    // to the alert is not this press's.
    if (phase == KeyPhase::Down && swallowed != m_swallowedUps.end()) m_swallowedUps.erase(swallowed);
    if (phase == KeyPhase::Up) {
        if (auto it = std::find(m_swallowedUps.begin(), m_swallowedUps.end(), name); it != m_swallowedUps.end()) {
            m_swallowedUps.erase(it);
            return true;
        }
        // A release whose press reached the app before an alert opened still goes to the app,
        // as on the desktop; one pressed while the alert was open was swallowed above.
    }
    return m_runtime.dispatchKey({name, phase});
}

bool HeadlessBackend::pressKey(const std::string& name) {
    const bool down = key(name, KeyPhase::Down);
    const bool up = key(name, KeyPhase::Up);
    return down || up;
}

const render::SoftwareScreen& HeadlessBackend::render() {
    if (!m_screen) m_screen = std::make_unique<render::SoftwareScreen>(m_graphics, m_options.screenWidth, m_options.screenHeight);
    // The screen keeps the last picture, so only what changed since is painted again (the same
    // pixels as a whole repaint).
    m_screen->drawDamage(m_runtime.stage().root(), m_letterbox);
    return *m_screen;
}

bool HeadlessBackend::screenshot(const std::string& path) {
    const auto& screen = render();
    return screen.isValid() && screen.savePng(path);
}

nlohmann::json HeadlessBackend::dumpTree() {
    nlohmann::json tree = headless::dumpTree(m_runtime.stage().root());
    // The ad library draws over the whole tree, as on a device: its ads come last, in front.
    for (const auto* ad : {&m_ads.banner(), &m_ads.interstitial()}) {
        if (!*ad) continue;
        const auto bounds = adBounds((*ad)->adType, (*ad)->x, (*ad)->y, m_letterbox.screenInContent());
        if (!bounds) continue;
        tree.push_back({{"name", "ads." + (*ad)->adType},
                        {"kind", "ad"},
                        {"depth", 0},
                        {"bounds", boundsJson(*bounds)},
                        {"touches", true},
                        {"touchBounds", boundsJson(*bounds)}});
    }
    // What the platform shows over everything else, so that a reader of the dump knows which
    // command can come next: `alert N`, `text`, `video end`. None of them takes a tap.
    if (auto alert = m_dialogs.openFakeAlert())
        tree.push_back({{"name", "alert"}, {"kind", "alert"}, {"depth", 0}, {"title", alert->title()},
                        {"message", alert->message()}, {"buttons", alert->buttons()}, {"touches", false}});
    if (auto field = m_dialogs.activeTextField())
        tree.push_back({{"name", "textField"}, {"kind", "textField"}, {"depth", 0}, {"bounds", boundsJson(field->rect())},
                        {"text", field->text()}, {"touches", false}});
    if (auto view = m_dialogs.lastWebView(); view && view->isOpen())
        tree.push_back({{"name", "webView"}, {"kind", "webView"}, {"depth", 0}, {"bounds", boundsJson(view->rect())},
                        {"address", view->loaded().empty() ? view->firstAddress() : view->loaded().back()},
                        {"touches", false}});
    if (m_video.isPlaying())
        tree.push_back({{"name", "video"}, {"kind", "video"}, {"depth", 0}, {"file", m_video.currentFile()},
                        {"touches", false}});
    return tree;
}

} // namespace platform::headless
