/*
 * Steps transitions through chosen clock times and checks the target's values, the completions and
 * the ways a transition can end. Each test starts one with to() and calls frameAt(), which sets
 * the clock and then advances the transitions, as a runtime frame would. The lamp sits in a group
 * called screen, so that a target can also go away together with its parent. A transition may
 * complete, be cancelled, lose its target or be ended early by finish(), and the tests tell these
 * apart by the completion callback and the handle.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Group.h"
#include "platform/Rect.h"
#include "platform/Transitions.h"

using namespace platform;

namespace {

class TransitionsTest : public ::testing::Test {
protected:
    // Must stay declared before transitions, which is constructed from its nowRef(); members are
    // initialised in the order of declaration.
    Clock clock;
    Transitions transitions{clock.nowRef()};
    GroupPtr screen = Group::make();
    RectPtr lamp = Rect::make(10, 10);

    void SetUp() override { screen->insert(lamp); }
    // The clock is set first, so that a completion which starts another transition during
    // advance() sees the time of this frame.
    void frameAt(double ms) {
        clock.set(ms);
        transitions.advance(clock.now());
    }
};

} // namespace

TEST_F(TransitionsTest, MovesLinearlyAndEndsOnTheExactValue) {
    lamp->setAlpha(0);
    bool done = false;
    transitions.to(lamp, {.alpha = 1.0, .time = 1000, .onComplete = [&] { done = true; }});
    frameAt(250);
    EXPECT_DOUBLE_EQ(lamp->alpha(), 0.25);
    EXPECT_FALSE(done);
    frameAt(1003); // a frame past the end
    // Compared without any tolerance: at 1003 of 1000 ms the value must be the target itself, not
    // a 1.003 from running on.
    EXPECT_EQ(lamp->alpha(), 1.0);
    EXPECT_TRUE(done);
    EXPECT_EQ(transitions.activeCount(), 0u);
}

// The value is read inside the callback, so the last write must come before the completion. Here
// too the comparison is exact, although the value went through an eased curve.
TEST_F(TransitionsTest, CompletionSeesTheFinalValues) {
    double xAtCompletion = 0;
    transitions.to(lamp, {.x = 333.3, .y = -7, .time = 100, .easing = Easing::OutBack,
                          .onComplete = [&] { xAtCompletion = lamp->x(); }});
    frameAt(50);
    frameAt(100);
    EXPECT_EQ(xAtCompletion, 333.3);
    EXPECT_EQ(lamp->y(), -7);
}

TEST_F(TransitionsTest, StartValuesAreReadWhenTheDelayEnds) {
    lamp->setX(0);
    transitions.to(lamp, {.x = 200.0, .time = 1000, .delay = 2000});
    frameAt(1000);
    EXPECT_EQ(lamp->x(), 0); // nothing moves during the delay
    lamp->setX(100);         // changed while waiting
    frameAt(2000);
    EXPECT_DOUBLE_EQ(lamp->x(), 100);
    frameAt(2500);
    // Halfway from 100 to 200. Had the start value been read when to() was called, the move would
    // run from 0 and stand at 100 here.
    EXPECT_DOUBLE_EQ(lamp->x(), 150);
}

TEST_F(TransitionsTest, EasingRemapsProgress) {
    lamp->setX(0);
    transitions.to(lamp, {.x = 100.0, .time = 1000, .easing = Easing::OutBack});
    frameAt(0);
    frameAt(500);
    // About 108.77, since the curve gives 1.0876975 at the halfway point.
    EXPECT_NEAR(lamp->x(), 100 * easeOutBack(0.5), 1e-9);
    EXPECT_GT(lamp->x(), 100); // overshoots before settling
}

// The frame at 117 is the first one past the delay of 100. Even with no running time the change
// waits for a frame and is not made inside to().
TEST_F(TransitionsTest, ZeroTimeCompletesAtTheFirstFrameAfterTheDelay) {
    bool done = false;
    transitions.to(lamp, {.rotation = 90.0, .time = 0, .delay = 100, .onComplete = [&] { done = true; }});
    frameAt(50);
    EXPECT_FALSE(done);
    frameAt(117);
    EXPECT_TRUE(done);
    EXPECT_EQ(lamp->rotation(), 90);
}

// The order goes by end time and then by the order of starting. "early" ends at 100 and comes
// first though it was started second; "late" and "tie" both end at 300, and "late" was started
// before.
TEST_F(TransitionsTest, CompletionsFollowTheOrderInWhichTheyEnded) {
    std::vector<std::string> order;
    auto other = Rect::make(1, 1);
    screen->insert(other);
    transitions.to(lamp, {.x = 1.0, .time = 300, .onComplete = [&] { order.push_back("late"); }});
    transitions.to(other, {.x = 1.0, .time = 100, .onComplete = [&] { order.push_back("early"); }});
    transitions.to(other, {.y = 1.0, .time = 300, .onComplete = [&] { order.push_back("tie"); }});
    frameAt(500); // one late frame ends all three
    EXPECT_EQ(order, (std::vector<std::string>{"early", "late", "tie"}));
}

// Half of the time has passed, so x is 50 when it is cancelled. The later frame must neither
// finish the move nor put the old value back.
TEST_F(TransitionsTest, CancelledNeverCompletesAndStaysWhereItWas) {
    lamp->setX(0);
    bool done = false;
    auto t = transitions.to(lamp, {.x = 100.0, .time = 1000, .onComplete = [&] { done = true; }});
    frameAt(500);
    t->cancel();
    frameAt(2000);
    EXPECT_FALSE(done);
    EXPECT_DOUBLE_EQ(lamp->x(), 50);
}

// The fixture still holds the lamp, so the target is alive; it is the removal of its parent that
// ends the transition, without a completion.
TEST_F(TransitionsTest, RemovedTargetEndsSilently) {
    bool done = false;
    auto t = transitions.to(lamp, {.alpha = 0.0, .time = 1000, .onComplete = [&] { done = true; }});
    frameAt(100);
    screen->removeSelf(); // the whole screen goes, the lamp with it
    frameAt(2000);
    EXPECT_FALSE(done);
    EXPECT_FALSE(t->isActive());
}

TEST_F(TransitionsTest, DestroyedTargetEndsSilently) {
    bool done = false;
    auto orphan = Rect::make(1, 1);
    transitions.to(orphan, {.alpha = 0.0, .time = 10, .onComplete = [&] { done = true; }});
    // Drops the test's only reference. If the transition kept its target alive, the completion
    // would run at 100 and the test would fail.
    orphan.reset();
    frameAt(100);
    EXPECT_FALSE(done);
}

TEST_F(TransitionsTest, TransitionStartedInACompletionBeginsNextFrame) {
    lamp->setAlpha(0);
    transitions.to(lamp, {.alpha = 1.0, .time = 100, .onComplete = [&] {
                              transitions.to(lamp, {.alpha = 0.0, .time = 100});
                          }});
    frameAt(100);
    EXPECT_EQ(lamp->alpha(), 1.0); // the fade-out has not touched it yet
    frameAt(150);
    // The fade-out counts from 100, the frame in which the completion started it, so at 150 it is
    // half done.
    EXPECT_DOUBLE_EQ(lamp->alpha(), 0.5);
}

// The middle of an eased slide, against worked-out values rather than the curve itself: from
// (200, 450) towards (800, 50) back ease-out passes the target on both axes (x beyond 800, y
// below 50) before it settles; back ease-in first backs away from it.
TEST_F(TransitionsTest, AnEasedSlideOvershootsInTheMiddleOnEveryAxis) {
    // Times count from the start of the transition, not from the clock's zero, because both cases
    // share one clock.
    struct Sample {
        double ms;
        double x, y;
    };
    struct Case {
        Easing easing;
        std::vector<Sample> samples;
    };
    // Each value is start + (end - start) * curve. At 500 ms ease-out gives 1.0876975, so x = 200
    // + 600 * 1.0876975 = 852.6185 and y = 450 - 400 * 1.0876975 = 14.921. Ease-in gives
    // -0.0876975 there, so x falls back to 147.3815 and y rises to 485.079.
    const Case cases[] = {
        {Easing::OutBack, {{250, 690.4458125, 123.036125}, {500, 852.6185, 14.921}, {750, 838.4819375, 24.345375},
                           {900, 808.588532, 44.274312}}},
        {Easing::InBack, {{250, 161.5180625, 475.654625}, {500, 147.3815, 485.079}, {900, 554.703212, 213.531192}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.easing));
        lamp->setPosition(200, 450);
        const double start = clock.now() + 100; // the clock only runs forwards
        // Moves the clock to the start before to() is called, so that the 1000 ms count from
        // there. The second frame at the same time then begins the move at progress 0, with the
        // start values just set.
        frameAt(start);
        transitions.to(lamp, {.x = 800.0, .y = 50.0, .time = 1000, .easing = c.easing});
        frameAt(start);
        for (const auto& s : c.samples) {
            frameAt(start + s.ms);
            EXPECT_NEAR(lamp->x(), s.x, 1e-6) << "at " << s.ms << " ms";
            EXPECT_NEAR(lamp->y(), s.y, 1e-6) << "at " << s.ms << " ms";
        }
        frameAt(start + 1000);
        EXPECT_EQ(lamp->x(), 800);
        EXPECT_EQ(lamp->y(), 50);
    }
}

// finish() ends a move at once, as if its time had run out: running, waiting for its delay or
// cancelled alike; never a second time, never on a removed target.
TEST_F(TransitionsTest, FinishEndsAMoveAtOnceAndOnlyOnce) {
    // The two flags say what happens to the move before finish() is called; ends is whether it
    // should then complete.
    struct Case {
        const char* what;
        double delay;
        bool cancel;
        bool removeTarget;
        bool ends;
    };
    const Case cases[] = {
        {"running", 0, false, false, true},
        {"in its delay", 5000, false, false, true},
        {"cancelled", 0, true, false, true},
        {"on a removed target", 0, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto target = Rect::make(10, 10);
        screen->insert(target);
        target->setX(0);
        int completions = 0;
        auto t = transitions.to(target, {.x = 100.0, .time = 1000, .delay = c.delay, .onComplete = [&] { ++completions; }});
        // Brings the running move to x = 30, while the one with a delay of 5000 has not begun. The
        // time is relative, as the clock carries on from the case before.
        frameAt(clock.now() + 300);
        if (c.cancel) t->cancel();
        if (c.removeTarget) target->removeSelf();
        Transitions::finish(t);
        EXPECT_EQ(completions, c.ends ? 1 : 0);
        // On a removed target the move is over but does not count as ended: hasEnded() stays false
        // and no completion runs.
        EXPECT_EQ(t->hasEnded(), c.ends);
        if (c.ends) EXPECT_DOUBLE_EQ(target->x(), 100);
        Transitions::finish(t);
        // 10000 ms is longer than the longest delay and running time together, 5000 + 1000, so a
        // move still scheduled after finish() would complete a second time here.
        frameAt(clock.now() + 10000);
        EXPECT_EQ(completions, c.ends ? 1 : 0) << "once";
    }
}
