// The whole desktop backend on SDL's dummy video and audio drivers: events pushed into SDL's
// queue go through the real loop, the key mapping, the dialogs and the letterbox.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Rect.h"
#include "platform/render/Letterbox.h"
#include "platform/sdl/SdlBackend.h"

namespace fs = std::filesystem;
using platform::KeyEvent;
using platform::KeyPhase;
using platform::sdl::SdlBackend;

namespace {

// Each test gets a fresh backend and directory. Tests queue their input inside the callback given
// to run(), and the loop then works through it; the key listener writes what reaches the app into
// `keys`, so an empty list means that something else took the keys.
class SdlBackendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        dir = fs::temp_directory_path() / ("lumetta-backend-" + std::to_string(::getpid()));
        backend = SdlBackend::create({.documentsDir = (dir / "documents").string(),
                                      .temporaryDir = (dir / "tmp").string(),
                                      .resourcesDir = dir.string()});
        // A fatal assertion in SetUp also keeps the test body from running, so the tests may use
        // `backend` without checking it.
        ASSERT_TRUE(backend);
        auto& runtime = backend->runtime();
        runtime.setKeyListener([this](const KeyEvent& e) {
            keys.push_back(e.keyName + (e.phase == KeyPhase::Down ? " down" : " up"));
            return true;
        });
        // A bound on every run: the loop ends after this many frames whatever happens.
        runtime.frames().add([this] {
            // The exit is requested on the 31st frame, so a test that waits for something that
            // never comes still returns from run() and fails in its expectations.
            if (++frames > 30) backend->requestExit();
        });
    }
    void TearDown() override {
        // The backend goes first, while the directories it was given still exist.
        backend.reset();
        fs::remove_all(dir);
    }

    static void pushKey(SDL_Keycode key, Uint32 type) {
        SDL_Event e{};
        e.type = type;
        // The state is set to agree with the type, so the event is consistent whichever of the two
        // its handler reads.
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    static void pushMouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        // SDL keeps the position in a different union member for motion and for buttons, so the
        // type decides which one is filled.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }

    fs::path dir;
    std::unique_ptr<SdlBackend> backend;
    std::vector<std::string> keys;
    int frames = 0;
};

TEST_F(SdlBackendTest, EscapeReachesTheAppAsTheBackKeyAndExitEndsTheLoop) {
    std::vector<platform::SystemEventType> events;
    backend->runtime().setSystemListener([&](const platform::SystemEvent& e) {
        events.push_back(e.type);
        return true;
    });
    const int code = backend->run([&] {
        pushKey(SDLK_ESCAPE, SDL_KEYDOWN);
        pushKey(SDLK_ESCAPE, SDL_KEYUP);
        pushKey(SDLK_F1, SDL_KEYDOWN);
        // This callback is added from the start callback and tests the recorded keys on later
        // frames, once the loop has had a chance to handle the queued events.
        backend->runtime().frames().add([&] {
            // Three entries are expected: Escape down, Escape up and F1 down. Leaving before the
            // third would cut the list short.
            if (keys.size() >= 3) backend->platform().system.exit();
        });
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(keys, (std::vector<std::string>{"back down", "back up", "menu down"}));
    // The fixture's own bound counts to 31 before it asks for an exit, so a count of at most 30
    // shows that system.exit() ended the loop.
    EXPECT_LE(frames, 30);
    ASSERT_FALSE(events.empty());
    // Other system events may come earlier; only the last one is fixed.
    EXPECT_EQ(events.back(), platform::SystemEventType::ApplicationExit);
}

// The app's start event comes before the first frame, so the first picture the window shows is
// the app's splash, never an empty frame.
TEST_F(SdlBackendTest, TheAppIsStartedBeforeItsFirstFrameIsDrawn) {
    // Left empty if the start callback never runs, and an empty optional does not equal 0, so that
    // case fails too.
    std::optional<std::uint64_t> framesBeforeStart;
    backend->run([&] {
        framesBeforeStart = backend->runtime().frameCount();
        backend->requestExit();
    });
    EXPECT_EQ(framesBeforeStart, 0u);
    // The exit was requested before any frame, yet the loop still has to complete at least one.
    EXPECT_GE(backend->runtime().frameCount(), 1u);
}

TEST_F(SdlBackendTest, TheBackKeyDismissesAnOpenAlertInsteadOfReachingTheApp) {
    std::optional<platform::AlertAnswer> answer;
    backend->run([&] {
        backend->platform().dialogs.showAlert("Выход", "Вы действительно хотите выйти?", {"OK", "Отмена"},
                                              [&](const platform::AlertAnswer& a) { answer = a; });
        pushKey(SDLK_ESCAPE, SDL_KEYDOWN);
        pushKey(SDLK_ESCAPE, SDL_KEYUP);
    });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->dismissed);
    // Neither the press nor the release may reach the key listener, whichever of the two closes
    // the alert.
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(backend->platform().dialogs.openAlert());
}

TEST_F(SdlBackendTest, MouseDragBecomesATouchAtTheLetterboxedContentPoint) {
    std::vector<std::pair<platform::TouchPhase, platform::Point>> touches;
    auto& stage = backend->runtime().stage();
    auto area = platform::Rect::make(1280, 800);
    // With the area's corner at the stage's corner and the size of the whole stage, it covers
    // every content point that the test touches.
    area->setAnchor(platform::Anchor::TopLeft);
    area->setTouchListener([&](const platform::TouchEvent& e) {
        touches.emplace_back(e.phase, e.point);
        return true;
    });
    stage.root().insert(area);

    // The window's shape follows the desktop of the dummy driver, so the expected point is
    // worked out from the window's real pixel size.
    SDL_Window* window = SDL_GetWindowFromID(1);
    // Both stay 0 when no window is found, so the assertion below stops the test before a
    // letterbox is fitted to an empty size.
    int w = 0, h = 0;
    if (window) SDL_GetWindowSize(window, &w, &h);
    ASSERT_GT(w, 0);
    const auto box = platform::render::Letterbox::fit({1280, 800}, w, h);
    // The two content points lie 320 units apart on one horizontal line, so the drag changes x and
    // leaves y at 400.
    const platform::Point centrePx = box.toPixels({640, 400});
    const platform::Point rightPx = box.toPixels({960, 400});

    backend->run([&] {
        pushMouse(SDL_MOUSEBUTTONDOWN, static_cast<int>(centrePx.x), static_cast<int>(centrePx.y));
        pushMouse(SDL_MOUSEMOTION, static_cast<int>(rightPx.x), static_cast<int>(rightPx.y));
        pushMouse(SDL_MOUSEBUTTONUP, static_cast<int>(rightPx.x), static_cast<int>(rightPx.y));
    });
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[0].first, platform::TouchPhase::Began);
    EXPECT_EQ(touches[1].first, platform::TouchPhase::Moved);
    EXPECT_EQ(touches[2].first, platform::TouchPhase::Ended);
    // The cast to int drops up to a pixel, and a pixel is 1/scale content units: at a scale of 0.5
    // the point may be off by 2 units, hence 2.01.
    const double tolerance = 1.0 / box.scale + 0.01; // one window pixel
    EXPECT_NEAR(touches[0].second.x, 640, tolerance);
    EXPECT_NEAR(touches[0].second.y, 400, tolerance);
    EXPECT_NEAR(touches[2].second.x, 960, tolerance);
    EXPECT_NEAR(touches[2].second.y, 400, tolerance);
}

TEST_F(SdlBackendTest, ATextFieldTakesTypingAndBackspaceWithoutTheAppSeeingTheBackKey) {
    platform::TextFieldPtr field;
    bool submitted = false;
    backend->run([&] {
        field = backend->platform().dialogs.newTextField({100, 40, 600, 90});
        field->setOnSubmit([&] { submitted = true; });
        SDL_Event text{};
        text.type = SDL_TEXTINPUT;
        // The copy is bounded by the event's fixed text array and is always terminated.
        SDL_strlcpy(text.text.text, "Привет", sizeof text.text.text);
        SDL_PushEvent(&text);
        pushKey(SDLK_BACKSPACE, SDL_KEYDOWN); // one letter, not one byte of it
        pushKey(SDLK_BACKSPACE, SDL_KEYUP);
        pushKey(SDLK_RETURN, SDL_KEYDOWN);
        pushKey(SDLK_RETURN, SDL_KEYUP);
    });
    // Each of these letters takes two bytes in UTF-8, so removing a single byte would leave 11 of
    // 12 and a broken last letter.
    EXPECT_EQ(field->text(), "Приве");
    EXPECT_TRUE(submitted);
    // Backspace and Return, presses and releases alike, were used up by the field.
    EXPECT_TRUE(keys.empty());
}

TEST_F(SdlBackendTest, ATestAdTakesTheClicksOnItAndTheAppGetsTheOthers) {
    int touches = 0;
    auto area = platform::Rect::make(1280, 800);
    area->setAnchor(platform::Anchor::TopLeft);
    area->setTouchListener([&](const platform::TouchEvent&) {
        ++touches;
        return true;
    });
    backend->runtime().stage().root().insert(area);
    std::vector<std::string> heard;
    auto& ads = backend->platform().ads;
    backend->run([&] {
        ads.init("admob", "0123456789abcde", platform::AdAudience::ChildDirected,
                 [&](const platform::AdEvent& e) { heard.push_back(e.response); });
        ads.show("interstitial", 0, 0, platform::AdAudience::ChildDirected);
        pushMouse(SDL_MOUSEBUTTONDOWN, 100, 100); // on the full-screen ad: the app hears nothing
        pushMouse(SDL_MOUSEBUTTONUP, 100, 100);
        backend->runtime().frames().add([&] {
            // The counter is the fixture's and passes 10 once, so the ad is swapped a single time,
            // well after the first clicks were queued and well before the bound of 30.
            if (frames != 10) return;
            ads.hide();
            ads.show("banner", 960, 750, platform::AdAudience::ChildDirected);
            pushMouse(SDL_MOUSEBUTTONDOWN, 1100, 775); // on the banner: an ad click
            pushMouse(SDL_MOUSEBUTTONUP, 1100, 775);
            pushMouse(SDL_MOUSEBUTTONDOWN, 100, 100); // beside it: the app's
            pushMouse(SDL_MOUSEBUTTONUP, 100, 100);
        });
    });
    EXPECT_EQ(touches, 2); // the last click only: began and ended
    // The whole list is compared, so neither the click on the banner nor hide() may add a response
    // of its own.
    EXPECT_EQ(heard, (std::vector<std::string>{"desktop test interstitial loaded", "desktop test banner loaded"}));
}

TEST_F(SdlBackendTest, TheSystemReportsTheSimulatedScreenInPortraitTerms) {
    const auto& info = backend->platform().system.info();
    // The stage is 1280 by 800, so width and height come back swapped.
    EXPECT_EQ(info.pixelWidth, 800);
    EXPECT_EQ(info.pixelHeight, 1280);
    EXPECT_TRUE(info.isSimulator);
    // The fixture never makes this directory itself; creating the backend has to.
    EXPECT_TRUE(fs::is_directory(dir / "documents"));
}

} // namespace
