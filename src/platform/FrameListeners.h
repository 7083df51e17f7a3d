// Callbacks run once per frame, after timers and transitions, in the order they were added.
//
//   auto h = frames.add([&] { borders->toFront(); });
//   h->cancel();
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace platform {

class FrameListener {
public:
    void cancel() { m_active = false; }
    bool isActive() const { return m_active; }

private:
    friend class FrameListeners;
    bool m_active = true;
    std::function<void()> m_callback;
};

using FrameListenerHandle = std::shared_ptr<FrameListener>;

class FrameListeners {
public:
    FrameListenerHandle add(std::function<void()> callback);
    void runAll(); // a listener added during a run starts at the next frame
    std::size_t activeCount() const;

private:
    std::vector<FrameListenerHandle> m_listeners;
};

} // namespace platform
