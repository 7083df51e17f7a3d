/*
 * Sends synthetic touches into a stage and checks which listeners hear them, and in what order.
 * The fixture's area() puts a rectangle into a group and gives it a listener through listen(),
 * which logs the name and phase in the shared calls list and returns whether the touch is
 * consumed. A test then taps, or dispatches single phases where position, finger or owner must
 * change midway, and compares the whole list, so an extra call fails as surely as a lacking one. A
 * few tests ask hitTest() directly instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Group.h"
#include "platform/Rect.h"
#include "platform/Stage.h"

using namespace platform;

namespace {

// A stage with tap areas that record "<name>:<phase>" and consume or not, as told.
class HitTest : public ::testing::Test {
protected:
    Stage stage{{1280, 800}};
    std::vector<std::string> calls;

    static const char* phaseName(TouchPhase p) {
        switch (p) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
        }
        // Reached only by a value outside the four enumerators; without it the function would run
        // off its end for such a value.
        return "?";
    }

    // The listener is stored on the object itself, so it captures a raw pointer: an owning one
    // would make the object keep itself alive. The pointer is only compared with the event's
    // target, never dereferenced.
    void listen(const DisplayObjectPtr& object, const std::string& name, bool consumes) {
        object->setName(name);
        object->setTouchListener([this, name, consumes, raw = object.get()](const TouchEvent& e) {
            EXPECT_EQ(e.target.get(), raw);
            calls.push_back(name + ":" + phaseName(e.phase));
            return consumes;
        });
    }

    // A 100 x 100 area with its top-left at (x, y).
    RectPtr area(Group& parent, double x, double y, const std::string& name, bool consumes = true) {
        auto rect = Rect::make(100, 100);
        rect->setAnchor(Anchor::TopLeft);
        rect->setPosition(x, y);
        parent.insert(rect);
        listen(rect, name, consumes);
        return rect;
    }

    // Both phases carry the same finger id, so an area that consumes "began" is also sent "ended".
    void tap(Point p, int id = 0) {
        stage.dispatchTouch(TouchPhase::Began, p, id);
        stage.dispatchTouch(TouchPhase::Ended, p, id);
    }
};

} // namespace

TEST_F(HitTest, AlphaZeroIsNotHitButAHundredthIs) {
    struct Case {
        double alpha;
        bool hit;
    };
    // Each round adds its own rectangle at the same place and removes it at the end. Otherwise a
    // lamp from an earlier round would still lie there and could answer the next tap.
    for (const Case c : {Case{0, false}, Case{0.01, true}, Case{1, true}}) {
        calls.clear();
        auto rect = area(stage.root(), 0, 0, "lamp");
        rect->setAlpha(c.alpha);
        tap({50, 50});
        EXPECT_EQ(!calls.empty(), c.hit) << "alpha " << c.alpha;
        rect->removeSelf();
    }
}

// The two areas overlap from 50 to 100 on both axes, so (75, 75) lies in both. The one inserted
// later is in front.
TEST_F(HitTest, ConsumedTouchStopsAtTheFrontObject) {
    area(stage.root(), 0, 0, "below");
    area(stage.root(), 50, 50, "above");
    tap({75, 75});
    EXPECT_EQ(calls, (std::vector<std::string>{"above:began", "above:ended"}));
}

// The front area hears "began" but declines it, so it gets no "ended" although the finger is
// lifted over it.
TEST_F(HitTest, UnconsumedTouchFallsThroughToWhatLiesBelow) {
    area(stage.root(), 0, 0, "below");
    area(stage.root(), 50, 50, "above", false);
    tap({75, 75});
    // "below" consumed "began", so it owns the rest of the touch.
    EXPECT_EQ(calls, (std::vector<std::string>{"above:began", "below:began", "below:ended"}));
}

// A group is hit through its children and has no area of its own here. At (10, 10) the child
// declines the touch and it climbs to the panel, which then owns it.
TEST_F(HitTest, GroupListenerComesAfterItsChild) {
    auto panel = Group::make();
    stage.root().insert(panel);
    listen(panel, "panel", true);
    area(*panel, 0, 0, "child", false);
    tap({10, 10});
    EXPECT_EQ(calls, (std::vector<std::string>{"child:began", "panel:began", "panel:ended"}));
    calls.clear();
    tap({500, 500}); // outside every child: the group is not hit either
    EXPECT_TRUE(calls.empty());
}

TEST_F(HitTest, HiddenOrUntouchableParentHidesItsChildren) {
    auto panel = Group::make();
    stage.root().insert(panel);
    area(*panel, 0, 0, "child");
    panel->setVisible(false);
    EXPECT_TRUE(stage.hitTest({10, 10}).empty());
    panel->setVisible(true);
    panel->setHitTestable(false);
    EXPECT_TRUE(stage.hitTest({10, 10}).empty());
    panel->setHitTestable(true);
    // One entry in all, although the panel and the root lie over the same point: groups without a
    // listener add nothing to the list.
    EXPECT_EQ(stage.hitTest({10, 10}).size(), 1u);
}

// The finger moves to (310, 10), which is inside "other" (x 300 to 400), yet "other" must hear
// nothing because "button" consumed "began".
TEST_F(HitTest, OwnerOfBeganGetsLaterPhasesWhereverTheFingerGoes) {
    area(stage.root(), 0, 0, "button");
    area(stage.root(), 300, 0, "other");
    stage.dispatchTouch(TouchPhase::Began, {10, 10});
    stage.dispatchTouch(TouchPhase::Moved, {310, 10});
    stage.dispatchTouch(TouchPhase::Ended, {310, 10});
    EXPECT_EQ(calls, (std::vector<std::string>{"button:began", "button:moved", "button:ended"}));
}

// Nobody consumed "began", so the finger has no owner and "ended" is hit tested at its own
// position. "other" therefore hears an "ended" without having seen a "began".
TEST_F(HitTest, UnconsumedBeganLeavesLaterPhasesToHitTesting) {
    area(stage.root(), 0, 0, "shy", false);
    area(stage.root(), 300, 0, "other");
    stage.dispatchTouch(TouchPhase::Began, {10, 10});
    stage.dispatchTouch(TouchPhase::Ended, {310, 10});
    EXPECT_EQ(calls, (std::vector<std::string>{"shy:began", "other:ended"}));
}

TEST_F(HitTest, SetFocusRedirectsTheRestOfTheTouch) {
    auto button = area(stage.root(), 0, 0, "button");
    auto keeper = area(stage.root(), 300, 0, "keeper");
    // Replaces the logging listener that area() set, which is why the expected list has a plain
    // "button" without a phase. The focus set here must win over the ownership that returning true
    // would give, and it applies to this finger's id only.
    button->setTouchListener([&](const TouchEvent& e) {
        calls.push_back("button");
        stage.setFocus(keeper, e.id);
        return true;
    });
    stage.dispatchTouch(TouchPhase::Began, {10, 10});
    stage.dispatchTouch(TouchPhase::Ended, {10, 10});
    EXPECT_EQ(calls, (std::vector<std::string>{"button", "keeper:ended"}));
}

TEST_F(HitTest, RemovedOwnerGivesTheTouchBackToHitTesting) {
    auto button = area(stage.root(), 0, 0, "button");
    area(stage.root(), 300, 0, "other");
    stage.dispatchTouch(TouchPhase::Began, {10, 10});
    // The local pointer still holds the button, so it is leaving the stage, not being destroyed,
    // that ends its ownership.
    button->removeSelf();
    stage.dispatchTouch(TouchPhase::Ended, {310, 10});
    EXPECT_EQ(calls, (std::vector<std::string>{"button:began", "other:ended"}));
}

// Each finger is lifted over the other one's area. Finger 1 ends at (310, 10) on top of "right",
// but "left" gets the phase since it owns id 1; with a single owner for all fingers the two
// "ended" entries would go wrong.
TEST_F(HitTest, FingersAreTrackedApart) {
    area(stage.root(), 0, 0, "left");
    area(stage.root(), 300, 0, "right");
    stage.dispatchTouch(TouchPhase::Began, {10, 10}, 1);
    stage.dispatchTouch(TouchPhase::Began, {310, 10}, 2);
    stage.dispatchTouch(TouchPhase::Ended, {310, 10}, 1);
    stage.dispatchTouch(TouchPhase::Ended, {10, 10}, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"left:began", "right:began", "left:ended", "right:ended"}));
}

// Unturned, the bar covers x 400 to 600 and y 490 to 510; turned by 90 degrees it covers x 490 to
// 510 and y 400 to 600. So (500, 590) is inside only after the turn and (590, 500) only before it.
TEST_F(HitTest, RotatedObjectIsHitInsideItsTurnedBox) {
    auto bar = Rect::make(200, 20); // centred at its position
    bar->setPosition(500, 500);
    bar->setRotation(90);
    stage.root().insert(bar);
    listen(bar, "bar", true);
    EXPECT_EQ(stage.hitTest({500, 590}).size(), 1u);
    EXPECT_TRUE(stage.hitTest({590, 500}).empty());
}

// All three calls leave out the id and so speak of the same finger. The old owner is told
// "cancelled" before the new "began" is delivered, so that it is not left waiting in a pressed
// state.
TEST_F(HitTest, BeganAgainWithoutEndedCancelsTheOldOwner) {
    area(stage.root(), 0, 0, "first");
    area(stage.root(), 300, 0, "second");
    stage.dispatchTouch(TouchPhase::Began, {10, 10});
    stage.dispatchTouch(TouchPhase::Began, {310, 10}); // the backend lost the "ended"
    stage.dispatchTouch(TouchPhase::Ended, {310, 10});
    EXPECT_EQ(calls, (std::vector<std::string>{"first:began", "first:cancelled", "second:began", "second:ended"}));
}
