// The whole app on the headless backend, for app tests: a chosen screen (and so profile), a
// fresh documents directory, the build's resources, and HTTP from the scripted FakeHttp (the
// default) or the real client.
//
//   AppHarness app({.screenLong = 854, .screenShort = 480});
//   app.fakeHttp().answer(url, {.status = 200, .body = "[]"});
//   app.start();                      // load, start event
//   app.advance(1000);                // the splash gives way to the home screen
//   EXPECT_TRUE(app.tap("store"));
//   EXPECT_TRUE(app.containsLine("pressed: store"));
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/SwitchableHttp.h"
#include "platform/headless/HeadlessBackend.h"
#include "app/App.h"
#include "shell/Settings.h"

namespace lumetta::testing {

struct HarnessOptions {
    int screenLong = 1280;
    int screenShort = 800;
    bool simulator = true;
    bool debug = false;
    bool realHttp = false;     // the libcurl client instead of the scripted fake
    bool echoConsole = false;  // console lines also to standard output
    std::string documentsDir;  // empty: a fresh temporary directory, removed afterwards
    std::optional<Settings> settings; // none: the build's resources/settings.json
};

class AppHarness {
public:
    explicit AppHarness(HarnessOptions options = {});
    ~AppHarness();

    // Loads the app and sends the start event. Script the FakeHttp before this.
    void start();
    // Only the load steps, for tests of what happens before the start event.
    void load();
    void sendStartEvent();

    void advance(double ms) { m_backend->advance(ms); }
    bool tap(const std::string& name) { return m_backend->tap(name); }
    void tapAt(double x, double y) { m_backend->tapAt(x, y); }
    void drag(double x1, double y1, double x2, double y2, int steps = 10) { m_backend->drag(x1, y1, x2, y2, steps); }
    // A press of a hardware key (down, then up): "back", "menu", "search", "volumeUp", "volumeDown".
    bool key(const std::string& name) { return m_backend->pressKey(name); }
    bool keyDown(const std::string& name) { return m_backend->key(name, platform::KeyPhase::Down); }
    bool keyUp(const std::string& name) { return m_backend->key(name, platform::KeyPhase::Up); }

    platform::AlertPtr openAlert() const { return m_backend->dialogs().openAlert(); }
    bool answerAlert(int buttonNumber) { return m_backend->dialogs().answer(buttonNumber); }
    bool dismissAlert() { return m_backend->dialogs().dismissOpenAlert(); }

    const std::vector<std::string>& consoleLines() const { return m_backend->console().lines(); }
    bool containsLine(const std::string& line) const;     // a whole line equal to it
    bool containsText(const std::string& text) const;     // a line containing it
    std::size_t countLines(const std::string& line) const;

    // A file of the documents directory, or none when it does not exist.
    std::optional<std::string> readStoredFile(const std::string& name) const;
    void writeStoredFile(const std::string& name, const std::string& content) const;
    std::string documentsDir() const;
    bool screenshot(const std::string& path) { return m_backend->screenshot(path); }
    // The frontmost visible object of this name anywhere on the stage, or null.
    platform::DisplayObjectPtr find(const std::string& name) const { return m_backend->stage().findFrontmost(name); }

    ScreensContext& ctx() { return m_app->context(); }
    App& app() { return *m_app; }
    platform::headless::HeadlessBackend& backend() { return *m_backend; }
    platform::headless::FakeHttp& fakeHttp() { return m_backend->fakeHttp(); }
    driver::SwitchableHttp& net() { return m_net; }

    // The build's resources directory.
    static std::string resourcesDir();

private:
    HarnessOptions m_options;
    driver::SwitchableHttp m_net;
    std::unique_ptr<platform::headless::HeadlessBackend> m_backend;
    std::unique_ptr<platform::Http> m_realHttp;
    std::unique_ptr<App> m_app;
    bool m_loaded = false;
};

} // namespace lumetta::testing
