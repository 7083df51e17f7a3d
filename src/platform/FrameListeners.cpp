/*
 * Runs the callbacks in the order added; cancelling a handle only clears a flag, and the entry
 * leaves the list at the end of a run.
 */
#include "platform/FrameListeners.h"

#include <algorithm>

namespace platform {

FrameListenerHandle FrameListeners::add(std::function<void()> callback) {
    auto listener = std::make_shared<FrameListener>();
    listener->m_callback = std::move(callback);
    m_listeners.push_back(listener);
    return listener;
}

void FrameListeners::runAll() {
    const std::size_t known = m_listeners.size(); // those added now start next frame
    for (std::size_t i = 0; i < known; ++i) {
        FrameListenerHandle listener = m_listeners[i]; // the list may grow under the callback
        // Tested at its turn, so a listener cancelled by an earlier callback in this run is
        // skipped.
        if (listener->m_active && listener->m_callback) listener->m_callback();
    }
    // Erased only after the loop, since removal inside it would shift the indexes.
    std::erase_if(m_listeners, [](const FrameListenerHandle& l) { return !l->m_active; });
}

// Counts flags because cancelled listeners stay listed until a run ends.
std::size_t FrameListeners::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_listeners.begin(), m_listeners.end(), [](const FrameListenerHandle& l) { return l->m_active; }));
}

} // namespace platform
