// The app as a whole: the configuration step (profile from the screen's pixel size), the load
// steps, and the start sequence that runs on the platform's start event.
//
//   lumetta::App app(backend.platform(), settings, {1280, 800}, /*debug*/ false);
//   app.load();                                           // modules, layout table, rootGroup, listeners
//   platform.runtime.dispatchSystemEvent({});             // start event: borders, splash, ...
//   app.context().rootGroup;                              // the current screen
#pragma once

#include <memory>
#include <optional>

#include "app/Modules.h"
#include "platform/Events.h"
#include "platform/FrameListeners.h"
#include "platform/Geometry.h"
#include "platform/Group.h"
#include "platform/Platform.h"
#include "screens/ScreensContext.h"
#include "shell/DebugAids.h"
#include "shell/Settings.h"

namespace lumetta {

class App {
public:
    // Chooses the profile from the long side of `screenPixels` and writes the resolution line.
    App(platform::Platform& platform, Settings settings, platform::Size screenPixels, bool debug);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    void load();
    // The platform's system events: the start event runs the start sequence; the others change
    // nothing. Always true.
    bool onSystemEvent(const platform::SystemEvent& event);

    void createBorders();
    void showSplash();
    // The home screen; through the dispatcher once it exists.
    void startMainPage();

    // The whole context; each module sees the view of its own layer.
    ScreensContext& context() { return *m_ctx; }
    // The owner of every module, for a test that replaces one.
    Modules& modules() { return m_modules; }
    const platform::GroupPtr& borders() const { return m_borders; }

private:
    void makeModules();
    void loadSoundFiles();
    void handLaunchNotification();
    void registerListeners();
    void runStartSequence();

    // The start sequence's steps that belong to other modules; each does nothing until its
    // module exists.
    void loadSounds();
    void makeIdleFigures();
    void openLibrary();
    void checkRating();
    void startCatalogueUpdate();
    void initAdNetwork();
    void fetchCrossPromotion();

    std::unique_ptr<ScreensContext> m_ctx;
    Modules m_modules; // after the context: the modules go first
    std::optional<platform::Notification> m_launchNotification;
    platform::GroupPtr m_borders;
    platform::FrameListenerHandle m_bordersToFront;
    platform::TimerHandle m_updateTimer; // the catalogue update's start, outside timerStash
    std::unique_ptr<DebugAids> m_debugAids;
};

} // namespace lumetta
