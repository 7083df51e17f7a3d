/*
 * Runs the runtime frame by frame with hand-picked times and checks what happens within a frame
 * and what waits for the next. Posted tasks, timers, transitions and frame listeners all run
 * inside frame(), which also moves the clock, so nothing here waits for real time.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/Rect.h"
#include "platform/Runtime.h"

using namespace platform;

// The four kinds of work are registered in exactly the reverse of the expected order, so the
// result cannot come from the order of registration. At 20 ms the 10 ms timer is due and the
// transition of zero length can complete in this same frame.
TEST(Runtime, FrameRunsTasksTimersTransitionsThenFrameListeners) {
    Runtime runtime({1280, 800});
    std::vector<std::string> order;
    auto lamp = Rect::make(1, 1);
    runtime.stage().root().insert(lamp);
    runtime.frames().add([&] { order.push_back("frame"); });
    runtime.transitions().to(lamp, {.alpha = 0.0, .time = 0, .onComplete = [&] { order.push_back("transition"); }});
    runtime.timers().start(10, 1, [&](int) { order.push_back("timer"); });
    runtime.post([&] { order.push_back("task"); });
    runtime.frame(20);
    EXPECT_EQ(order, (std::vector<std::string>{"task", "timer", "transition", "frame"}));
    EXPECT_EQ(runtime.frameCount(), 1u);
    EXPECT_EQ(runtime.now(), 20);
}

// If a drain also took tasks added while it ran, a task that posts itself again would never let
// the frame finish.
TEST(Runtime, TaskPostedWhileDrainingRunsNextFrame) {
    Runtime runtime({1280, 800});
    int inner = 0;
    runtime.post([&] { runtime.post([&] { ++inner; }); });
    runtime.frame(1);
    EXPECT_EQ(inner, 0);
    runtime.frame(2);
    EXPECT_EQ(inner, 1);
}

TEST(Runtime, TasksPostedFromAnotherThreadRunOnTheFrameInOrder) {
    Runtime runtime({1280, 800});
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) runtime.post([&seen, i] { seen.push_back(i); });
    });
    // After the join all 100 tasks are queued and the list can be read here without a lock, since
    // the worker only posts and never touches it.
    worker.join();
    EXPECT_TRUE(seen.empty()); // nothing runs off the event thread
    runtime.frame(1);
    ASSERT_EQ(seen.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

TEST(Runtime, ClockNeverRunsBackwards) {
    Runtime runtime({1280, 800});
    runtime.frame(100);
    runtime.frame(50);
    EXPECT_EQ(runtime.now(), 100);
}

TEST(Runtime, KeyAndSystemEventsReachTheirListeners) {
    Runtime runtime({1280, 800});
    // Without a listener the key counts as unhandled; once one is set, its own return value comes
    // back to the caller.
    EXPECT_FALSE(runtime.dispatchKey({"back", KeyPhase::Up}));
    std::string key;
    runtime.setKeyListener([&](const KeyEvent& e) {
        key = e.keyName;
        return true;
    });
    EXPECT_TRUE(runtime.dispatchKey({"back", KeyPhase::Up}));
    EXPECT_EQ(key, "back");
    EXPECT_FALSE(runtime.dispatchSystemEvent({SystemEventType::ApplicationResume}));
}

TEST(FrameListeners, AddedDuringARunStartNextFrameAndCancelledOnesStop) {
    FrameListeners frames;
    std::vector<std::string> calls;
    FrameListenerHandle second;
    frames.add([&] {
        calls.push_back("first");
        // The empty handle doubles as a flag, so the second listener is added in the first run
        // only and not once more in every later run.
        if (!second) second = frames.add([&] { calls.push_back("second"); });
    });
    frames.runAll();
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
    frames.runAll();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "second"}));
    second->cancel();
    frames.runAll();
    EXPECT_EQ(calls.back(), "first");
    EXPECT_EQ(frames.activeCount(), 1u);
}
