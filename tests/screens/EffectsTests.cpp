// The decoration effects: the lamp's three blinks, the board lamp's four seconds, the
// monitor's switch-off that always ends at its size at rest, the pointers' swing and the
// kettlebot's shake, which ends upright.
#include "HomeFixture.h"
#include "platform/Image.h"
#include "screens/Effects.h"

namespace lumetta::testing {
namespace {

class Fx : public HomeScreen {
public:
    Fx() : HomeScreen(kTablet) {}
    Effects& fx() { return *ctx().effects; }
};

TEST(LightLamp, ThreeBlinksOfSlowingPace) {
    // One expected point of the curve: milliseconds since the call, and the lamp's alpha at that
    // moment.
    struct Corner {
        double ms;
        double alpha;
    };
    // A ramp starts at each full second from 0 to 5000, up and down in turn, and the pairs last
    // 1000, 900 and 800 ms. The second blink thus rises from 2000 to 2900 and rests until 3000.
    // The value 0.505 is the middle between 0.01 and 1.
    const Corner corners[] = {{0, 0.01},    {500, 0.505}, {1000, 1},    {1500, 0.505}, {2000, 0.01},
                              {2900, 1},    {3000, 1},    {3900, 0.01}, {4000, 0.01},  {4800, 1},
                              {5000, 1},    {5400, 0.505}, {5800, 0.01}, {7000, 0.01}};
    Fx s;
    auto lamp = s.obj("lamp1");
    s.fx().lightLamp(lamp);
    double now = 0;
    for (const auto& c : corners) {
        // The table holds times since the start, while advance() takes a step, so the difference
        // to the last point is passed.
        s.app.advance(c.ms - now);
        now = c.ms;
        EXPECT_NEAR(lamp->alpha(), c.alpha, 1e-6) << c.ms << " ms";
    }
}

TEST(LightLamp, ASecondCallMidCycleRunsBesideTheFirst) {
    Fx s;
    auto lamp = s.obj("lamp2");
    s.fx().lightLamp(lamp);
    s.app.advance(500);
    s.fx().lightLamp(lamp);
    // 500 + 5300 = 5800 ms, where the first cycle ends. The second is at 5300 ms of its own, 300
    // ms into its last 800 ms fall, so alpha is about 0.63.
    s.app.advance(5300); // the first cycle is over
    EXPECT_GT(lamp->alpha(), 0.1) << "the second cycle still dims";
    // At 6300 ms the second cycle, begun at 500, has had its 5800 ms too.
    s.app.advance(500);
    EXPECT_DOUBLE_EQ(lamp->alpha(), 0.01);
}

TEST(LightTablo, OnForFourSeconds) {
    Fx s;
    auto lamp = s.obj("lamp3");
    s.fx().lightTablo(lamp);
    s.app.advance(kFrameMs);
    EXPECT_DOUBLE_EQ(lamp->alpha(), 1);
    // The two checks stand at 3980 and 4020 ms, 20 ms on either side of the switch-off.
    s.app.advance(3980 - kFrameMs);
    EXPECT_DOUBLE_EQ(lamp->alpha(), 1);
    s.app.advance(40);
    EXPECT_DOUBLE_EQ(lamp->alpha(), 0.01);
}

TEST(Effects, NothingGivenOrNothingFoundDoesNothing) {
    Fx s;
    const auto timers = s.ctx().timerStash.size();
    // An equal count after the calls shows that none of them left a transition behind.
    const auto transitions = s.ctx().transitionStash.size();
    s.fx().lightLamp(nullptr);
    s.fx().lightTablo(nullptr);
    s.fx().onScreen("screen9");
    s.fx().rotate_pointers(); // the home screen has no pointers
    EXPECT_EQ(s.ctx().transitionStash.size(), transitions);

    // With an empty root group the kettlebot cannot be found by its name.
    s.ctx().rootGroup = s.ctx().screen->empty();
    s.fx().rotate_kettlebot(); // no home screen shown
    EXPECT_TRUE(s.ctx().timerStash.empty()) << timers;
}

// The size at rest comes from the bitmap, because the effect itself changes width() and height().
// The object must be a platform::Image.
platform::Size bitmapSize(const platform::DisplayObjectPtr& o) {
    auto* image = dynamic_cast<platform::Image*>(o.get());
    return {double(image->bitmap()->pixelWidth()), double(image->bitmap()->pixelHeight())};
}

TEST(OnScreen, ShinesCollapsesToALineThenADotAndComesBackDark) {
    Fx s;
    auto monitor = s.obj("screen1");
    const auto rest = bitmapSize(monitor);
    s.fx().onScreen("screen1");
    s.app.advance(50);
    EXPECT_DOUBLE_EQ(monitor->alpha(), 1);
    // The checks that follow stand at 3250 ms (a line), 3650 ms (a dot), 3900 ms (dark) and 4300
    // ms (full size again).
    s.app.advance(3250 - 50);
    EXPECT_DOUBLE_EQ(monitor->height(), 5);
    EXPECT_DOUBLE_EQ(monitor->width(), rest.width);
    s.app.advance(400);
    EXPECT_DOUBLE_EQ(monitor->width(), 5);
    EXPECT_DOUBLE_EQ(monitor->alpha(), 1);
    s.app.advance(250);
    EXPECT_DOUBLE_EQ(monitor->alpha(), 0.01);
    s.app.advance(400);
    // The size is restored only after the monitor has gone dark, so its growing back is not seen.
    EXPECT_DOUBLE_EQ(monitor->width(), rest.width);
    EXPECT_DOUBLE_EQ(monitor->height(), rest.height);
}

TEST(OnScreen, ATapDuringTheSwitchOffStillEndsAtTheSizeAtRest) {
    Fx s;
    auto monitor = s.obj("screen2");
    const auto rest = bitmapSize(monitor);
    ASSERT_TRUE(s.app.tap("screen2"));
    s.app.advance(3500); // collapsed to a line, shrinking to a dot
    ASSERT_LT(monitor->height(), rest.height);
    // The monitor is now smaller than at rest. An effect that took its current size as the size to
    // return to would leave it shrunken for good.
    ASSERT_TRUE(s.app.tap("screen2"));
    // Counted from the second tap: the full run once more, with two frames to spare.
    s.app.advance(4250 + 2 * kFrameMs);
    EXPECT_DOUBLE_EQ(monitor->width(), rest.width);
    EXPECT_DOUBLE_EQ(monitor->height(), rest.height);
    EXPECT_DOUBLE_EQ(monitor->alpha(), 0.01);
}

TEST(RotatePointers, SwingsBothAndEndsWhereTheyBegan) {
    Fx s;
    // The home screen has no pointers, so two plain rectangles stand in under the names the effect
    // looks up.
    auto p1 = s.ctx().platform.display.newRect(10, 60);
    auto p2 = s.ctx().platform.display.newRect(10, 60);
    p1->setName("pointer1");
    p2->setName("pointer2");
    p2->setRotation(-60);
    s.ctx().rootGroup->insert(p1);
    s.ctx().rootGroup->insert(p2);
    struct Corner {
        double ms, pointer1, pointer2;
    };
    // At 1000 ms the second pointer has done a third of its 100 degrees from -60 to 40, which is
    // about -26.7. At 3000 ms the first has done two thirds of its 120 degrees from 40 to -80,
    // which is -40.
    const Corner corners[] = {{1000, 40, -60 + 100.0 / 3}, {3000, -80 + 120.0 / 3, 40}, {4000, -80, 0},
                              {5500, 0, -60},              {6000, 0, -80},              {6500, 0, -60}};
    s.fx().rotate_pointers();
    double now = 0;
    for (const auto& c : corners) {
        s.app.advance(c.ms - now);
        now = c.ms;
        EXPECT_NEAR(p1->rotation(), c.pointer1, 1e-6) << c.ms;
        EXPECT_NEAR(p2->rotation(), c.pointer2, 1e-6) << c.ms;
    }
}

TEST(RotateKettlebot, TwoQuickTapsShakeSideBySideAndEndUpright) {
    Fx s;
    auto kettlebot = s.obj("kettlebot");
    // The walker stands before the character's middle: a child taps its head.
    const auto box = kettlebot->worldBounds();
    // The box was measured before any shake, so both taps land on the same spot, 20 below the top
    // edge.
    const auto tapHead = [&] { s.app.tapAt((box.xMin + box.xMax) / 2, box.yMin + 20); };
    tapHead();
    // Two frames later the first shake is still running, so the second starts from a tilted
    // figure.
    s.app.advance(2 * kFrameMs);
    tapHead();
    ASSERT_EQ(s.app.countLines("pressed: kettlebot"), 2u);
    double largest = 0;
    // 70 frames are about 1167 ms, and the tilt is sampled at each of them.
    for (int i = 0; i < 70; ++i) {
        s.app.advance(kFrameMs);
        largest = std::max(largest, std::abs(kettlebot->rotation()));
    }
    EXPECT_GT(largest, 4);
    // Two shakes at once must not add up beyond the 5 degrees.
    EXPECT_LE(largest, 5);
    EXPECT_DOUBLE_EQ(kettlebot->rotation(), 0);
}

} // namespace
} // namespace lumetta::testing
