// The virtual clock as the app's tests use it: frames on a fixed grid, timers exact.
#include <gtest/gtest.h>

#include "platform/headless/HeadlessBackend.h"

using namespace platform;
using platform::headless::HeadlessBackend;

TEST(ClockDriving, TimerDueAtOneSecondFiresOnTheFrameThatReachesIt) {
    HeadlessBackend backend;
    int fired = 0;
    backend.runtime().timers().start(1000, 1, [&](int) { ++fired; });
    backend.advance(999);
    EXPECT_EQ(fired, 0);
    backend.advance(1);
    EXPECT_EQ(fired, 1);
    EXPECT_DOUBLE_EQ(backend.now(), 1000);
}

TEST(ClockDriving, TwentyMinutesOfATickCountExactly) {
    HeadlessBackend backend;
    int lastCount = 0;
    backend.runtime().timers().start(1000, 0, [&](int n) { lastCount = n; });
    backend.advance(1201 * 1000);
    EXPECT_EQ(lastCount, 1201);
}

TEST(ClockDriving, AdvanceStepsWholeFramesAndKeepsTheRemainder) {
    HeadlessBackend backend;
    backend.advance(10); // less than a frame
    EXPECT_EQ(backend.runtime().frameCount(), 0u);
    backend.advance(10); // the remainder adds up to one frame
    EXPECT_EQ(backend.runtime().frameCount(), 1u);
    backend.frame();
    EXPECT_EQ(backend.runtime().frameCount(), 2u);
    EXPECT_NEAR(backend.now(), 2 * kFrameMs, 1e-9);
}

TEST(ClockDriving, FrameSizedStepsRunOneFrameEachForTwentyMinutes) {
    // The scripted driver advances a frame at a time; rounding must never skip or double one.
    HeadlessBackend backend;
    std::uint64_t mismatches = 0;
    for (std::uint64_t i = 1; i <= 72060; ++i) {
        backend.advance(kFrameMs);
        if (backend.runtime().frameCount() != i) ++mismatches;
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(ClockDriving, SystemInfoAndScreenComeFromTheOptions) {
    HeadlessBackend backend({.contentSize = {1280, 800}, .screenWidth = 1280, .screenHeight = 720, .isSimulator = true,
                             .appVersion = "7"});
    const auto& info = backend.platform().system.info();
    EXPECT_EQ(info.pixelWidth, 720);
    EXPECT_EQ(info.pixelHeight, 1280);
    EXPECT_TRUE(info.isSimulator);
    EXPECT_EQ(info.model, "Headless");
    EXPECT_EQ(info.appVersion, "7");
    EXPECT_EQ(info.platformName, "Linux");
    EXPECT_EQ(info.appName, "Lumetta");
    // 1280x800 scaled by 0.9 into 1280x720 leaves 64 px each side: 71.1 content units.
    const Bounds screen = backend.platform().system.screenInContent();
    EXPECT_NEAR(screen.xMin, -64 / 0.9, 1e-9);
    EXPECT_NEAR(screen.xMax, 1280 + 64 / 0.9, 1e-9);
    EXPECT_NEAR(screen.yMin, 0, 1e-9);
    EXPECT_NEAR(screen.yMax, 800, 1e-9);
}

TEST(ClockDriving, VideoEndReachesTheAppInTheNextFrame) {
    HeadlessBackend backend;
    bool ended = false;
    backend.platform().video.play("/films/ep1.ru.mp4", [&] { ended = true; });
    EXPECT_TRUE(backend.video().isPlaying());
    EXPECT_EQ(backend.video().currentFile(), "/films/ep1.ru.mp4");
    ASSERT_TRUE(backend.video().end());
    EXPECT_FALSE(ended);
    backend.frame();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(backend.video().end()) << "nothing plays any more";
}
