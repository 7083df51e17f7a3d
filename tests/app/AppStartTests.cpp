// Start-up on the whole app: the resolution line, the profile, the letterbox borders, the
// splash and its replacement by the home screen.
#include <filesystem>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "shell/Screen.h"

namespace lumetta {
namespace {

using testing::AppHarness;

TEST(ProfileTable, LongSidePicksTheProfile) {
    struct Case {
        int longSide;
        const char* device;
        const char* device2;
        const char* updateDevice;
        double width, height;
    };
    const Case cases[] = {
        {2048, "1280x800", "1280x800", "iPad", 1280, 800},
        {1001, "1280x800", "1280x800", "iPad", 1280, 800},
        {1000, "854x480", "800x480", "iPhone", 854, 480},
        {801, "854x480", "800x480", "iPhone", 854, 480},
        {800, "800x480", "800x480", "iPhone", 800, 480},
        {320, "800x480", "800x480", "iPhone", 800, 480},
    };
    for (const auto& c : cases) {
        const Profile p = chooseProfile(c.longSide);
        EXPECT_EQ(p.device, c.device) << c.longSide;
        EXPECT_EQ(p.device2, c.device2) << c.longSide;
        EXPECT_EQ(p.update_device, c.updateDevice) << c.longSide;
        EXPECT_EQ(p.language, "ru") << c.longSide;
        EXPECT_DOUBLE_EQ(p.contentWidth, c.width) << c.longSide;
        EXPECT_DOUBLE_EQ(p.contentHeight, c.height) << c.longSide;
    }
}

TEST(AppStart, WritesTheResolutionLongSideFirst) {
    AppHarness app({.screenLong = 480, .screenShort = 854}); // given in portrait order
    app.load();
    EXPECT_TRUE(app.containsLine("Device screen resolution: 854x480 pixels"));
    EXPECT_EQ(app.ctx().profile.device, "854x480");
}

TEST(AppStart, WideTabletScreenIsLetterboxedWithBarsLeftAndRightCoveredByBorders) {
    AppHarness app({.screenLong = 1280, .screenShort = 720});
    app.start();
    EXPECT_EQ(app.ctx().profile.device, "1280x800");
    const auto screen = app.ctx().platform.system.screenInContent();
    EXPECT_LT(screen.xMin, 0);
    EXPECT_GT(screen.xMax, 1280);
    EXPECT_NEAR(screen.yMin, 0, 1e-9);
    EXPECT_NEAR(screen.yMax, 800, 1e-9);

    // The left and right bars lie under black borders, which stay in front of everything.
    const auto borders = app.app().borders();
    ASSERT_NE(borders, nullptr);
    ASSERT_EQ(borders->numChildren(), 4u);
    const auto left = borders->child(0)->worldBounds();
    const auto right = borders->child(1)->worldBounds();
    EXPECT_LE(left.xMin, screen.xMin);
    EXPECT_DOUBLE_EQ(left.xMax, 0);
    EXPECT_DOUBLE_EQ(right.xMin, 1280);
    EXPECT_GE(right.xMax, screen.xMax);
    for (const auto& b : borders->children()) EXPECT_EQ(b->name(), "border");

    app.ctx().platform.runtime.stage().root().insert(app.ctx().platform.display.newGroup()); // a late layer
    app.advance(20);
    const auto& stage = app.ctx().platform.runtime.stage().root();
    EXPECT_EQ(stage.child(stage.numChildren() - 1), borders);
}

TEST(AppStart, SplashGivesWayToTheHomeScreenAfterOneSecond) {
    AppHarness app;
    app.start();
    ASSERT_NE(Screen::getObject(app.ctx().rootGroup, "splash"), nullptr);
    EXPECT_FALSE(app.ctx().isMain);
    app.advance(999);
    EXPECT_NE(Screen::getObject(app.ctx().rootGroup, "splash"), nullptr);
    app.advance(1);
    EXPECT_EQ(Screen::getObject(app.ctx().rootGroup, "splash"), nullptr);
    EXPECT_TRUE(app.ctx().isMain);
    EXPECT_TRUE(app.containsText("[UI] удалено "));
}

TEST(AppStart, BackKeyDuringTheSplashDoesNothing) {
    AppHarness app;
    app.start();
    app.key("back");
    app.advance(500);
    EXPECT_EQ(app.openAlert(), nullptr);
    EXPECT_NE(Screen::getObject(app.ctx().rootGroup, "splash"), nullptr);
    EXPECT_TRUE(app.ctx().location.empty());
}

TEST(AppStart, DebugBuildPrintsTouchCoordinatesAndLetsTheTouchThrough) {
    AppHarness app({.debug = true});
    app.start();
    EXPECT_TRUE(app.containsLine("[UI] создан splash"));
    app.tapAt(100, 200);
    EXPECT_TRUE(app.containsLine("x = 100, y = 200"));
}

// On a device the debug build's on-screen log stamps each line with the clock's hour and
// minute, neither padded, not with the time since start.
TEST(AppStart, TheOnScreenLogStampsTheClocksHourAndMinute) {
    AppHarness app({.simulator = false, .debug = true});
    app.backend().system().setLocalTime({9, 5});
    app.start();
    app.advance(61 * 60 * 1000.0); // an hour and a minute of the run, which the stamp ignores
    app.ctx().log("проверка");
    ASSERT_TRUE(app.tap("debug_log"));
    ASSERT_TRUE(app.openAlert());
    EXPECT_EQ(app.openAlert()->title(), "!!");
    EXPECT_NE(app.openAlert()->message().find("[9:5] проверка\t\n"), std::string::npos) << app.openAlert()->message();
}

// A stored table that cannot be read (here a directory in its place) never aborts the start:
// its owner runs on defaults, the console says why, and the thing in its place stays.
TEST(AppStart, AnUnreadableStoredTableStartsOnDefaults) {
    for (const char* name : {"lumetta.sounds", "lumetta.settings", "analytics.dat", "analytics.post"}) {
        SCOPED_TRACE(name);
        AppHarness app;
        std::filesystem::create_directories(app.documentsDir() + "/" + name + "/inside");
        app.start();
        app.advance(1100);
        EXPECT_TRUE(app.containsText(std::string("[localfs] не удалось прочитать ") + name));
        EXPECT_TRUE(app.ctx().sounds.has_value());
        EXPECT_TRUE(app.ctx().mediaStash.has_value());
        EXPECT_TRUE(app.ctx().isMain);
        EXPECT_TRUE(std::filesystem::is_directory(app.documentsDir() + "/" + name + "/inside"));
    }
}

TEST(AppStart, ResumeChangesNothing) {
    AppHarness app;
    app.start();
    const auto root = app.ctx().rootGroup;
    EXPECT_TRUE(app.ctx().platform.runtime.dispatchSystemEvent({platform::SystemEventType::ApplicationResume}));
    EXPECT_EQ(app.ctx().rootGroup, root);
}

} // namespace
} // namespace lumetta
