// Taps by name go through real hit testing, so the harness presses only what a finger could.
#include <gtest/gtest.h>

#include "platform/headless/HeadlessBackend.h"

using namespace platform;
using platform::headless::HeadlessBackend;

// Puts named rectangles on a headless stage, sends it taps and drags, and checks which listeners
// ran. Each button adds its name to a shared list when it receives the end of a touch, so the list
// shows who got the tap. Buttons must be inserted before the tap, and a later one lies in front of
// an earlier one.
class Taps : public testing::Test {
protected:
    RectPtr button(const std::string& name, double x, double y, std::vector<std::string>& log, bool consumes = true) {
        auto r = Rect::make(100, 60);
        r->setName(name);
        r->setPosition(x, y);
        // The name is copied into the listener but the log is held by reference, so the vector
        // must outlive the touches. Logging only on Ended gives one entry per tap.
        r->setTouchListener([&log, name, consumes](const TouchEvent& e) {
            if (e.phase == TouchPhase::Ended) log.push_back(name);
            return consumes;
        });
        backend.stage().root().insert(r);
        return r;
    }
    HeadlessBackend backend;
    std::vector<std::string> pressed;
};

TEST_F(Taps, TapPressesTheNamedButton) {
    button("store", 300, 200, pressed);
    EXPECT_TRUE(backend.tap("store"));
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], "store");
}

TEST_F(Taps, UnknownNameIsNotTapped) {
    button("store", 300, 200, pressed);
    EXPECT_FALSE(backend.tap("cartoons"));
    EXPECT_TRUE(pressed.empty());
}

TEST_F(Taps, CoveredButtonIsNotPressed) {
    button("store", 300, 200, pressed);
    button("curtain", 300, 200, pressed); // in front, and it consumes the touch
    // True although store was not pressed, so the result alone does not tell which listener ran.
    EXPECT_TRUE(backend.tap("store"));
    ASSERT_EQ(pressed.size(), 1u);
    EXPECT_EQ(pressed[0], "curtain");
}

TEST_F(Taps, InvisibleAreaAtOnePercentAlphaStillTakesTheTap) {
    auto area = button("lamp1", 86, 26, pressed);
    area->setAlpha(0.01);
    EXPECT_TRUE(backend.tap("lamp1"));
    EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(Taps, DragMovesAFingerFromStartToEnd) {
    auto pad = Rect::make(1280, 800);
    pad->setAnchor(Anchor::TopLeft);
    std::vector<TouchEvent> events;
    pad->setTouchListener([&](const TouchEvent& e) {
        events.push_back(e);
        return true;
    });
    backend.stage().root().insert(pad);
    backend.drag(100, 400, 600, 400, 5);
    // Five steps give one Began, five Moved and one Ended. The third move lies at 100 + 500 * 3 /
    // 5 = 400.
    ASSERT_EQ(events.size(), 7u);
    EXPECT_EQ(events.front().phase, TouchPhase::Began);
    EXPECT_EQ(events[3].phase, TouchPhase::Moved);
    EXPECT_DOUBLE_EQ(events[3].point.x, 400);
    EXPECT_EQ(events.back().phase, TouchPhase::Ended);
    EXPECT_DOUBLE_EQ(events.back().point.x, 600);
    EXPECT_DOUBLE_EQ(events.back().start.x, 100);
}
