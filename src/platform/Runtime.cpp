#include "platform/Runtime.h"

namespace platform {

Runtime::Runtime(Size contentSize)
    : m_stage(contentSize), m_timers(m_clock.nowRef()), m_transitions(m_clock.nowRef()) {}

void Runtime::post(std::function<void()> task) {
    if (!task) return;
    std::lock_guard<std::mutex> lock(m_postMutex);
    m_posted.push_back(std::move(task));
}

void Runtime::frame(double nowMs) {
    m_clock.set(nowMs);
    const double now = m_clock.now();

    // Swap under the lock so tasks may post more (they run next frame) and workers never wait on the app.
    std::deque<std::function<void()>> tasks;
    {
        std::lock_guard<std::mutex> lock(m_postMutex);
        tasks.swap(m_posted);
    }
    for (auto& task : tasks) task();

    m_timers.fireDue(now);
    m_transitions.advance(now);
    m_frames.runAll();
    ++m_frameCount;
}

bool Runtime::dispatchKey(const KeyEvent& event) { return m_keyListener ? m_keyListener(event) : false; }

bool Runtime::dispatchSystemEvent(const SystemEvent& event) {
    return m_systemListener ? m_systemListener(event) : false;
}

} // namespace platform
