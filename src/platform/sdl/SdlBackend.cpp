#include "platform/sdl/SdlBackend.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <unistd.h>

#include "platform/DisplayObject.h"
#include "platform/net/GraphFacebook.h"
#include "platform/net/HttpModule.h"
#include "platform/net/LateHttp.h"
#include "platform/render/Letterbox.h"
#include "platform/render/SdlGraphics.h"
#include "platform/sdl/DesktopAds.h"
#include "platform/sdl/DesktopDialogs.h"
#include "platform/sdl/DesktopFiles.h"
#include "platform/sdl/DesktopServices.h"
#include "platform/sdl/DesktopSystem.h"
#include "platform/sdl/FramePresenter.h"
#include "platform/sdl/KeyMapping.h"
#include "platform/sdl/MpvVideo.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/StartClock.h"

namespace platform::sdl {

namespace {

// Owns SDL itself and the window; declared first in Impl so it goes last.
struct SdlWindow {
    SDL_Window* window = nullptr;
    ~SdlWindow() {
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

SystemInfo systemInfo(const SdlBackendOptions& options) {
    SystemInfo info;
    // Portrait terms, as a phone reports its screen.
    info.pixelWidth = std::min(options.screen.width, options.screen.height);
    info.pixelHeight = std::max(options.screen.width, options.screen.height);
    info.isSimulator = options.isSimulator;
    info.model = options.model;
    info.appVersion = options.appVersion;
    info.platformName = "Linux";
    info.appName = "Lumetta";
    return info;
}

constexpr Uint32 kFrameTicks = 16; // the loop never runs faster than one frame per this many ms

// Startup measurement (bench/startup): with LUMETTA_EXIT_AFTER_FIRST_FRAME=1 the backend says how
// long after the process began (StartClock.h) its first frame was presented, keeps that frame on
// the screen, untouched, until its standard input closes (so the measuring program can look at
// it), and ends.
bool exitAfterFirstFrame() {
    const char* v = std::getenv("LUMETTA_EXIT_AFTER_FIRST_FRAME");
    return v && *v && std::strcmp(v, "0") != 0;
}

void holdUntilInputCloses() {
    char buffer[256];
    for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR)) return;
    }
}

// Frame-time measurement (bench/catalogue): with LUMETTA_FRAME_LOG=FILE every loop turn that
// presented a frame appends the milliseconds its work took (events, the app's frame, drawing and
// presenting, not the wait for the next turn), one number a line, flushed as it goes.
std::FILE* openFrameLog() {
    const char* path = std::getenv("LUMETTA_FRAME_LOG");
    if (!path || !*path) return nullptr;
    std::FILE* log = std::fopen(path, "w");
    if (log) std::setvbuf(log, nullptr, _IOLBF, 0);
    return log;
}

net::CurlHttpOptions withConsole(net::CurlHttpOptions options, Console& console) {
    options.console = &console;
    return options;
}

} // namespace

struct SdlBackend::Impl {
    Impl(const SdlBackendOptions& options, std::unique_ptr<SdlWindow> sdlWindow)
        : options(options), sdl(std::move(sdlWindow)), runtime(options.contentSize),
          files({.documents = options.documentsDir, .temporary = options.temporaryDir, .resources = options.resourcesDir}),
          display(graphics, files, runtime.stage()), dialogs(runtime, console, graphics), audio(console),
          video(runtime, console, [this] { return SDL_GetWindowDisplayIndex(sdl->window); }), http(runtime),
          system(systemInfo(options), console, [this] { return letterbox().screenInContent(); }, [this] { exitRequested = true; }),
          facebook(console), graphFacebook(http, options.facebookGraphBase), ads(runtime, console, graphics, [this] { return elapsedMs(); }),
          push(console, runtime, files, http, options.pushRelay), ratePopup(console), mail(console),
          platform{runtime, display, dialogs, audio, video, http, files, system, chosenFacebook(), ads, push, ratePopup, mail, console} {
        dialogs.setHttp(&http);
    }

    Facebook& chosenFacebook() {
        if (options.facebookGraphBase.empty()) return facebook;
        return graphFacebook;
    }

    render::Letterbox letterbox() const {
        int w = 0, h = 0;
        presenter->outputSize(w, h);
        return render::Letterbox::fit(options.contentSize, std::max(1, w), std::max(1, h));
    }
    // Window coordinates to renderer pixels (they differ on high-density screens).
    SDL_Point toPixels(int x, int y) const {
        int ww = 1, wh = 1, pw = 1, ph = 1;
        SDL_GetWindowSize(sdl->window, &ww, &wh);
        presenter->outputSize(pw, ph);
        return {ww > 0 ? x * pw / ww : x, wh > 0 ? y * ph / wh : y};
    }
    double elapsedMs() const { return static_cast<double>(SDL_GetTicks64() - startTicks); }

    void handle(const SDL_Event& event);
    bool filmTakes(const SDL_Event& event); // true when a playing film takes the event
    void touch(TouchPhase phase, int x, int y);
    void key(SDL_Keycode sym, Uint16 modifiers, bool down);
    void postSystemEvent(SystemEventType type) {
        runtime.post([this, type] { runtime.dispatchSystemEvent({.type = type}); });
    }
    bool renderIfChanged();
    // Sounds and the HTTP client, once the first frame is on the screen.
    void startLateServices();

    SdlBackendOptions options;
    std::unique_ptr<SdlWindow> sdl;
    Console console;
    Runtime runtime;
    render::SdlGraphics graphics;
    DesktopFiles files;
    Display display;
    DesktopDialogs dialogs;
    SdlAudio audio;
    MpvVideo video;
    net::LateHttp http; // the client itself comes after the first frame
    DesktopSystem system;
    DesktopFacebook facebook;
    net::GraphFacebook graphFacebook;
    DesktopAds ads;
    DesktopPush push;
    DesktopRatePopup ratePopup;
    DesktopMail mail;
    Platform platform;
    std::unique_ptr<FramePresenter> presenter; // after graphics: its textures go first

    Uint64 startTicks = 0;
    bool exitRequested = false;
    bool forceRender = true;
    std::uint64_t lastRevision = 0;
    bool mouseTouching = false; // a touch of the stage is under way
    bool minimized = false;
    std::vector<std::string> swallowedUps;      // phone keys whose release must not reach the app
    std::vector<SDL_Keycode> fieldKeys;         // keys whose press a text field took
    std::vector<SDL_Keycode> filmKeys;          // keys pressed while a film played
};

void SdlBackend::Impl::touch(TouchPhase phase, int x, int y) {
    const SDL_Point pixel = toPixels(x, y);
    const Point content = letterbox().toContent(pixel.x, pixel.y);
    // Posted, so touches keep their order with everything else delivered in step 1.
    runtime.post([this, phase, content] { runtime.stage().dispatchTouch(phase, content); });
}

void SdlBackend::Impl::key(SDL_Keycode sym, Uint16 modifiers, bool down) {
    const auto name = keyNameFor(sym, modifiers);
    if (!name) return;
    const std::string keyName = *name;
    runtime.post([this, keyName, down] {
        if (down) {
            // An open alert is modal: the back key dismisses it, other keys do nothing.
            if (dialogs.hasModal()) {
                if (keyName == "back") dialogs.dismissOpenAlert();
                swallowedUps.push_back(keyName);
                return;
            }
            runtime.dispatchKey({.keyName = keyName, .phase = KeyPhase::Down});
            return;
        }
        if (auto it = std::find(swallowedUps.begin(), swallowedUps.end(), keyName); it != swallowedUps.end()) {
            swallowedUps.erase(it);
            return;
        }
        runtime.dispatchKey({.keyName = keyName, .phase = KeyPhase::Up});
    });
}

void SdlBackend::Impl::handle(const SDL_Event& event) {
    if (filmTakes(event)) return;
    switch (event.type) {
    case SDL_QUIT: exitRequested = true; break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            minimized = true;
            postSystemEvent(SystemEventType::ApplicationSuspend);
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (minimized) postSystemEvent(SystemEventType::ApplicationResume);
            minimized = false;
            forceRender = true;
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
            presenter->windowChanged();
            forceRender = true;
            break;
        default: break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN: {
        if (event.button.button != SDL_BUTTON_LEFT) break;
        const SDL_Point p = toPixels(event.button.x, event.button.y);
        if (dialogs.mouseDown(p.x, p.y, letterbox())) break;
        if (ads.mouseDown(p.x, p.y, letterbox())) break;
        mouseTouching = true;
        touch(TouchPhase::Began, event.button.x, event.button.y);
        break;
    }
    case SDL_MOUSEMOTION:
        if (mouseTouching) touch(TouchPhase::Moved, event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONUP: {
        if (event.button.button != SDL_BUTTON_LEFT) break;
        if (mouseTouching) {
            mouseTouching = false;
            touch(TouchPhase::Ended, event.button.x, event.button.y);
            break;
        }
        const SDL_Point p = toPixels(event.button.x, event.button.y);
        if (ads.mouseUp(p.x, p.y, letterbox())) break;
        dialogs.mouseUp(p.x, p.y, letterbox());
        break;
    }
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        presenter->windowChanged();
        forceRender = true;
        break;
    case SDL_TEXTINPUT: dialogs.textInput(event.text.text); break;
    case SDL_MOUSEWHEEL: dialogs.mouseWheel(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y); break;
    case SDL_KEYDOWN: {
        const SDL_Keycode sym = event.key.keysym.sym;
        if (dialogs.keyDown(sym, event.key.keysym.mod)) {
            if (std::find(fieldKeys.begin(), fieldKeys.end(), sym) == fieldKeys.end()) fieldKeys.push_back(sym);
            break;
        }
        if (event.key.repeat) break; // the phone's keys do not repeat
        key(sym, event.key.keysym.mod, true);
        break;
    }
    case SDL_KEYUP: {
        const SDL_Keycode sym = event.key.keysym.sym;
        if (auto it = std::find(fieldKeys.begin(), fieldKeys.end(), sym); it != fieldKeys.end()) {
            fieldKeys.erase(it);
            break;
        }
        key(sym, event.key.keysym.mod, false);
        break;
    }
    default: break;
    }
}

// While a film plays the player is the whole app, as on the phone: the window under it takes no
// touches or keys (a window manager may leave the keyboard with it), and its back key closes the
// film. A key pressed during the film keeps its release too, so the app never sees half a press.
bool SdlBackend::Impl::filmTakes(const SDL_Event& event) {
    const bool playing = video.isPlaying();
    switch (event.type) {
    case SDL_KEYDOWN:
        if (!playing) return false;
        if (std::find(filmKeys.begin(), filmKeys.end(), event.key.keysym.sym) == filmKeys.end())
            filmKeys.push_back(event.key.keysym.sym);
        if (!event.key.repeat && keyNameFor(event.key.keysym.sym, event.key.keysym.mod) == "back") video.close();
        return true;
    case SDL_KEYUP:
        if (auto it = std::find(filmKeys.begin(), filmKeys.end(), event.key.keysym.sym); it != filmKeys.end()) {
            filmKeys.erase(it);
            return true;
        }
        return playing;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONUP:
    case SDL_TEXTINPUT:
        return playing && !mouseTouching;
    default: return false;
    }
}

bool SdlBackend::Impl::renderIfChanged() {
    // A minimised or hidden window shows nothing: drawing for it would only burn the CPU.
    if (minimized || (SDL_GetWindowFlags(sdl->window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED))) return false;
    const std::uint64_t revision = DisplayObject::revision();
    if (!forceRender && revision == lastRevision && !dialogs.needsRedraw() && !ads.needsRedraw()) return false;
    const render::Letterbox box = letterbox();
    // The ad library's test views sit over the app, under its dialogs.
    const bool overlayChanged = forceRender || dialogs.needsRedraw() || ads.needsRedraw();
    presenter->present(runtime.stage().root(), box, dialogs.hasOverlay() || ads.hasOverlay(), overlayChanged,
                       [&](SDL_Renderer* renderer) {
        ads.draw(renderer, box);
        dialogs.draw(renderer, box);
    });
    presenter->collect();
    lastRevision = revision;
    forceRender = false;
    return true;
}

void SdlBackend::Impl::startLateServices() {
    audio.open();
    http.attach(net::openCurlHttp(runtime, withConsole(options.http, console)));
}

std::unique_ptr<SdlBackend> SdlBackend::create(const SdlBackendOptions& options) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "[desktop] no display, the window cannot open: %s\n", SDL_GetError());
        return nullptr;
    }
    auto sdl = std::make_unique<SdlWindow>();
    SDL_DisplayMode desktop{};
    PixelSize desktopSize{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) desktopSize = {desktop.w, desktop.h};
    const PixelSize size = fitWindow(options.screen, desktopSize);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The way of drawing is chosen before the window exists, so the window is made once.
    auto plan = FramePresenter::plan();
    const auto makeWindow = [&](Uint32 flags) {
        return SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | flags);
    };
    sdl->window = makeWindow(plan.windowFlags);
    if (!sdl->window && plan.windowFlags) {
        // No OpenGL to be had (no GL library): the window draws into its own surface.
        plan = FramePresenter::withoutGpu(std::string("no OpenGL: ") + SDL_GetError());
        sdl->window = makeWindow(0);
    }
    if (!sdl->window) {
        std::fprintf(stderr, "[desktop] the window cannot open: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_Window* window = sdl->window;
    auto impl = std::make_unique<Impl>(options, std::move(sdl));
    impl->presenter = FramePresenter::create(window, impl->graphics, plan);
    if (!impl->presenter) return nullptr;
    impl->console.print(impl->presenter->description());
    return std::unique_ptr<SdlBackend>(new SdlBackend(std::move(impl)));
}

SdlBackend::SdlBackend(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
SdlBackend::~SdlBackend() = default;

Platform& SdlBackend::platform() { return m_impl->platform; }
Runtime& SdlBackend::runtime() { return m_impl->runtime; }
Console& SdlBackend::console() { return m_impl->console; }
void SdlBackend::requestExit() { m_impl->exitRequested = true; }

int SdlBackend::run(std::function<void()> onStarted) {
    Impl& d = *m_impl;
    d.startTicks = SDL_GetTicks64();
    // The app starts before the first frame is drawn, so the first picture the window shows is
    // the app's own (its splash), never an empty frame.
    if (onStarted) onStarted();
    d.runtime.frame(d.elapsedMs());
    d.renderIfChanged();
    if (exitAfterFirstFrame()) {
        std::printf("first frame presented after %.1f ms\n", msSinceProcessStart());
        std::fflush(stdout);
        holdUntilInputCloses();
        d.runtime.dispatchSystemEvent({.type = SystemEventType::ApplicationExit});
        return 0;
    }
    // What the first frame did not need is loaded now that it is on the screen.
    d.startLateServices();
    std::FILE* frameLog = openFrameLog();
    while (!d.exitRequested) {
        const Uint64 frameStart = SDL_GetTicks64();
        const Uint64 frameStartCount = frameLog ? SDL_GetPerformanceCounter() : 0;
        SDL_Event event;
        while (SDL_PollEvent(&event)) d.handle(event);
        d.runtime.frame(d.elapsedMs());
        const bool presented = d.renderIfChanged();
        if (frameLog && presented)
            std::fprintf(frameLog, "%.3f\n",
                         1000.0 * static_cast<double>(SDL_GetPerformanceCounter() - frameStartCount) /
                             static_cast<double>(SDL_GetPerformanceFrequency()));
        // Sleep out the rest of the frame, waking early for input. A present with a working vsync
        // has already waited for the display; where vsync is asked for but not honoured (virtual
        // displays, some drivers) this keeps the loop from spinning at full speed.
        const Uint64 spent = SDL_GetTicks64() - frameStart;
        if (spent < kFrameTicks) SDL_WaitEventTimeout(nullptr, static_cast<int>(kFrameTicks - spent));
    }
    if (frameLog) std::fclose(frameLog);
    d.runtime.dispatchSystemEvent({.type = SystemEventType::ApplicationExit});
    return 0;
}

} // namespace platform::sdl
