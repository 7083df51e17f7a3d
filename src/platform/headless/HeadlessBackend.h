// The test backend: the real runtime, display tree, fonts and renderer on a virtual clock,
// with recording fakes for every outside service. The app's test harness and the scripted
// driver build the app on platform() and drive it from here.
//
//   HeadlessBackend backend({.contentSize = {1280, 800}, .screenWidth = 1280, .screenHeight = 720,
//                            .documentsDir = dir});
//   startApp(backend.platform());
//   backend.advance(1000);
//   backend.tap("store");                 // through real hit testing
//   backend.dialogs().answer(1);
//   backend.screenshot("store.png");
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Display.h"
#include "platform/Platform.h"
#include "platform/PrivateFolder.h"
#include "platform/Runtime.h"
#include "platform/headless/FakeAds.h"
#include "platform/headless/FakeAudio.h"
#include "platform/headless/FakeDialogs.h"
#include "platform/headless/FakeFacebook.h"
#include "platform/headless/FakeFiles.h"
#include "platform/headless/FakeHttp.h"
#include "platform/headless/FakeMail.h"
#include "platform/headless/FakePush.h"
#include "platform/headless/FakeRatePopup.h"
#include "platform/headless/FakeSystem.h"
#include "platform/headless/FakeVideo.h"
#include "platform/render/Letterbox.h"
#include "platform/render/SdlGraphics.h"
#include "platform/render/SoftwareScreen.h"

namespace platform::headless {

struct HeadlessOptions {
    Size contentSize{1280, 800};
    // The screen in landscape pixels (long side first); the content is letterboxed into it.
    int screenWidth = 1280;
    int screenHeight = 800;
    bool isSimulator = false;
    std::string model = "Headless";
    std::string appVersion = "1";
    // Empty: a fresh private directory, removed with the backend (after a kill, by the next one).
    std::string documentsDir;
    std::string temporaryDir;
    std::string resourcesDir;
    // The client the app talks through; null: the backend's scripted FakeHttp.
    Http* http = nullptr;
    bool echoConsole = false; // console lines also to standard output
};

class HeadlessBackend {
public:
    explicit HeadlessBackend(HeadlessOptions options = {});
    ~HeadlessBackend();
    HeadlessBackend(const HeadlessBackend&) = delete;
    HeadlessBackend& operator=(const HeadlessBackend&) = delete;

    Platform& platform() { return *m_platform; }

    // Steps frames of kFrameMs on the virtual clock until the next one would pass now + ms.
    // Frames sit on a fixed grid (frame k at k * 1000 / 60 ms), so advance(999) then advance(1)
    // reaches exactly the frame at 1000 ms.
    void advance(double ms);
    void frame();
    double now() const { return m_runtime.now(); }

    // Whether an alert is open: it takes every touch and every key but back, which dismisses it.
    bool isModal() const;

    // Taps the centre of the frontmost visible object with this name: began and ended through
    // hit testing, so whatever covers it takes the touch. False when there is no such object.
    // Under an open alert the tap reaches nothing, as a finger's would.
    bool tap(const std::string& name);
    void tapAt(double x, double y);
    // A finger from one content point to another in `steps` moves, one frame between moves.
    void drag(double x1, double y1, double x2, double y2, int steps = 10);
    bool touch(const std::string& name, TouchPhase phase);
    // A hardware key; under an open alert the back key closes it and no key reaches the app.
    bool key(const std::string& name, KeyPhase phase = KeyPhase::Down);
    // Down then up, as a press of the key.
    bool pressKey(const std::string& name);

    // Renders the tree at the screen's pixel size and writes a PNG; false when it could not.
    bool screenshot(const std::string& path);
    // Renders without saving, for tests that read pixels.
    const render::SoftwareScreen& render();
    // The display tree as TreeDump writes it, followed by the ads the ad library shows over it
    // (kind "ad", named "ads." and the ad type) and what else stands in front: the open alert,
    // text field and web view and the playing video (kinds "alert", "textField", "webView", "video").
    nlohmann::json dumpTree();

    // The content point of the centre of a named object's world bounds, if there is one.
    std::optional<Point> centreOf(const std::string& name);

    Runtime& runtime() { return m_runtime; }
    Stage& stage() { return m_runtime.stage(); }
    Display& display() { return m_display; }
    render::SdlGraphics& graphics() { return m_graphics; }
    const render::Letterbox& letterbox() const { return m_letterbox; }
    Console& console() { return m_console; }
    FakeDialogs& dialogs() { return m_dialogs; }
    FakeAudio& audio() { return m_audio; }
    FakeVideo& video() { return m_video; }
    FakeHttp& fakeHttp() { return m_fakeHttp; }
    Http& http() { return *m_http; }
    FakeFiles& files() { return *m_files; }
    FakeSystem& system() { return *m_system; }
    FakeFacebook& facebook() { return m_facebook; }
    FakeAds& ads() { return m_ads; }
    FakePush& push() { return m_push; }
    FakeRatePopup& ratePopup() { return m_ratePopup; }
    FakeMail& mail() { return m_mail; }

private:
    void stepTo(double ms);

    std::vector<std::unique_ptr<PrivateFolder>> m_ownedDirs; // before m_options, which fills it
    HeadlessOptions m_options;
    Runtime m_runtime;
    render::SdlGraphics m_graphics;
    render::Letterbox m_letterbox;
    Console m_console;
    std::unique_ptr<FakeFiles> m_files;
    Display m_display;
    FakeDialogs m_dialogs;
    FakeAudio m_audio;
    FakeVideo m_video;
    FakeHttp m_fakeHttp;
    Http* m_http;
    std::unique_ptr<FakeSystem> m_system;
    FakeFacebook m_facebook;
    FakeAds m_ads;
    FakePush m_push;
    FakeRatePopup m_ratePopup;
    FakeMail m_mail;
    std::unique_ptr<Platform> m_platform;
    std::unique_ptr<render::SoftwareScreen> m_screen;
    std::uint64_t m_frameIndex = 0;
    double m_targetMs = 0; // where advance() has brought virtual time, between grid frames
    std::vector<std::string> m_swallowedUps; // keys pressed while an alert was open
};

} // namespace platform::headless
