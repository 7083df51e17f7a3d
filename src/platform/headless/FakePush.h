// Push notifications a test delivers. A notification delivered before the app set its
// listener waits for it, as the platform queues them at start.
//
//   push.setLaunchNotification(note);     // before the app starts
//   push.deliver({.type = "remoteRegistration", .token = "abc"});
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "platform/Services.h"

namespace platform::headless {

class FakePush : public Push {
public:
    void setListener(std::function<void(const Notification&)> listener) override {
        m_listener = std::move(listener);
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (const auto& n : waiting) deliver(n);
    }
    std::optional<Notification> launchNotification() const override { return m_launch; }

    void setLaunchNotification(std::optional<Notification> notification) { m_launch = std::move(notification); }
    void deliver(const Notification& notification) {
        m_delivered.push_back(notification);
        if (m_listener) m_listener(notification);
        else m_waiting.push_back(notification);
    }
    bool hasListener() const { return static_cast<bool>(m_listener); }
    const std::vector<Notification>& delivered() const { return m_delivered; }

private:
    std::function<void(const Notification&)> m_listener;
    std::optional<Notification> m_launch;
    std::vector<Notification> m_waiting;
    std::vector<Notification> m_delivered;
};

} // namespace platform::headless
