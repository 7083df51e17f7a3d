#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Timers.h"

using namespace platform;

namespace {

// Timers driven the way the runtime drives them: the clock moves, then due timers fire.
class TimersTest : public ::testing::Test {
protected:
    Clock clock;
    Timers timers{clock.nowRef()};

    void frameAt(double ms) {
        clock.set(ms);
        timers.fireDue(clock.now());
    }
    // Frames of 1000/60 ms added up one by one, as a virtual clock steps them (rounding included).
    void runFor(double ms) {
        const double end = clock.now() + ms;
        double t = clock.now();
        while (t + kFrameMs <= end) {
            t += kFrameMs;
            frameAt(t);
        }
    }
};

} // namespace

TEST_F(TimersTest, FiresCountTimesWithTheFiringNumberThenEnds) {
    std::vector<int> seen;
    auto timer = timers.start(100, 3, [&](int n) { seen.push_back(n); });
    frameAt(99);
    EXPECT_TRUE(seen.empty());
    frameAt(100);
    EXPECT_EQ(seen, std::vector<int>{1});
    frameAt(1000);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(timers.activeCount(), 0u);
}

TEST_F(TimersTest, CountZeroRunsOn) {
    int fired = 0;
    auto timer = timers.start(10, 0, [&](int) { ++fired; });
    frameAt(10'000);
    EXPECT_EQ(fired, 1000);
    EXPECT_TRUE(timer->isActive());
}

TEST_F(TimersTest, KeepsItsScheduleOverTwentyMinutesOfFrames) {
    std::vector<double> firedAt;
    timers.start(1000, 0, [&](int) { firedAt.push_back(clock.now()); });
    runFor(1200 * 1000 + kFrameMs / 2);
    ASSERT_EQ(firedAt.size(), 1200u);
    // Firing k happens in the first frame at or after k seconds, never a frame later.
    for (std::size_t k = 1; k <= firedAt.size(); ++k) {
        EXPECT_GE(firedAt[k - 1], k * 1000.0 - 1e-6) << k;
        EXPECT_LT(firedAt[k - 1], k * 1000.0 + kFrameMs - 1e-6) << k;
    }
}

TEST_F(TimersTest, LateFrameFiresEachFiringInDueOrderAcrossTimers) {
    std::vector<std::string> order;
    timers.start(300, 2, [&](int n) { order.push_back("slow" + std::to_string(n)); });
    timers.start(200, 3, [&](int n) { order.push_back("fast" + std::to_string(n)); });
    frameAt(700);
    // Due: fast1 200, slow1 300, fast2 400, slow2 600 and fast3 600 (tie: the one started first).
    EXPECT_EQ(order, (std::vector<std::string>{"fast1", "slow1", "fast2", "slow2", "fast3"}));
}

TEST_F(TimersTest, TimerCancelledByAnotherDoesNotFire) {
    bool secondFired = false;
    TimerHandle second;
    timers.start(100, 1, [&](int) { second->cancel(); });
    second = timers.start(100, 1, [&](int) { secondFired = true; });
    frameAt(100);
    EXPECT_FALSE(secondFired);
    EXPECT_EQ(timers.activeCount(), 0u);
}

TEST_F(TimersTest, TimerCancellingItselfStopsAtOnce) {
    int fired = 0;
    TimerHandle timer;
    timer = timers.start(100, 0, [&](int n) {
        ++fired;
        if (n == 2) timer->cancel();
    });
    frameAt(1000);
    EXPECT_EQ(fired, 2);
}

TEST_F(TimersTest, TimerStartedInACallbackIsScheduledFromTheFrameTime) {
    std::vector<double> innerAt;
    timers.start(100, 1, [&](int) { timers.start(100, 1, [&](int) { innerAt.push_back(clock.now()); }); });
    frameAt(250); // the outer one fires late; the inner one counts from 250
    EXPECT_TRUE(innerAt.empty());
    frameAt(349);
    EXPECT_TRUE(innerAt.empty());
    frameAt(350);
    EXPECT_EQ(innerAt, std::vector<double>{350});
}

TEST_F(TimersTest, ZeroPeriodFiresOncePerFrame) {
    int fired = 0;
    timers.start(0, 0, [&](int) { ++fired; });
    frameAt(1);
    frameAt(2);
    EXPECT_EQ(fired, 2);
}

TEST_F(TimersTest, CancellingAnEndedTimerDoesNothing) {
    int fired = 0;
    auto timer = timers.start(10, 1, [&](int) { ++fired; });
    frameAt(20);
    timer->cancel();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer->firings(), 1);
}
