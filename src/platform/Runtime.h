// The frame loop on one thread. Each frame, in this order:
//   1. deliver what arrived (input, network results, dialog answers, video end): posted tasks;
//   2. fire the timers that are due, in due-time order;
//   3. advance transitions;
//   4. run the frame listeners;
//   5. the backend renders if DisplayObject::revision() changed.
//
//   runtime.post([=] { onAnswer(index); });   // from any thread: runs in step 1 of the next frame
//   runtime.frame(clockMs);                   // called by the backend
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "platform/Clock.h"
#include "platform/Events.h"
#include "platform/FrameListeners.h"
#include "platform/Stage.h"
#include "platform/Timers.h"
#include "platform/Transitions.h"

namespace platform {

class Runtime {
public:
    explicit Runtime(Size contentSize);

    double now() const { return m_clock.now(); }
    Clock& clock() { return m_clock; }
    Stage& stage() { return m_stage; }
    Timers& timers() { return m_timers; }
    Transitions& transitions() { return m_transitions; }
    FrameListeners& frames() { return m_frames; }

    // Thread-safe: queue a task for step 1 of the next frame.
    void post(std::function<void()> task);
    // Runs steps 1 to 4 at the given time (ms).
    void frame(double nowMs);
    std::uint64_t frameCount() const { return m_frameCount; }

    // Global listeners. Each returns true when it handled the event.
    void setKeyListener(std::function<bool(const KeyEvent&)> listener) { m_keyListener = std::move(listener); }
    void setSystemListener(std::function<bool(const SystemEvent&)> listener) { m_systemListener = std::move(listener); }
    bool dispatchKey(const KeyEvent& event);
    bool dispatchSystemEvent(const SystemEvent& event);

private:
    Clock m_clock;
    Stage m_stage;
    Timers m_timers;
    Transitions m_transitions;
    FrameListeners m_frames;
    std::mutex m_postMutex;
    std::deque<std::function<void()>> m_posted;
    std::function<bool(const KeyEvent&)> m_keyListener;
    std::function<bool(const SystemEvent&)> m_systemListener;
    std::uint64_t m_frameCount = 0;
};

} // namespace platform
