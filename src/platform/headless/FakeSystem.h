// The device as a test describes it: pixel size, simulator or not, version; and a record of
// what the app asked of it (links opened, exit, status bar, idle timer, notifications cleared).
#pragma once

#include <string>
#include <vector>

#include "platform/System.h"
#include "platform/render/Letterbox.h"

namespace platform::headless {

class FakeSystem : public System {
public:
    FakeSystem(SystemInfo info, render::Letterbox letterbox) : m_info(std::move(info)), m_letterbox(letterbox) {}

    const SystemInfo& info() const override { return m_info; }
    Bounds screenInContent() const override { return m_letterbox.screenInContent(); }
    void openUrl(const std::string& url) override { m_openedUrls.push_back(url); }
    void exit() override { ++m_exitCalls; }
    void hideStatusBar() override { m_statusBarHidden = true; }
    void setIdleTimer(bool enabled) override { m_idleTimer = enabled; }
    void cancelNotifications() override { ++m_notificationCancels; }
    // A fixed day until a test turns the calendar (midnight between two events, say).
    LocalDate localDate() const override { return m_date; }
    void setLocalDate(LocalDate date) { m_date = date; }
    LocalTime localTime() const override { return m_time; }
    void setLocalTime(LocalTime time) { m_time = time; }

    const std::vector<std::string>& openedUrls() const { return m_openedUrls; }
    int exitCalls() const { return m_exitCalls; }
    bool exitRequested() const { return m_exitCalls > 0; }
    bool isStatusBarHidden() const { return m_statusBarHidden; }
    bool idleTimer() const { return m_idleTimer; }
    int notificationCancels() const { return m_notificationCancels; }
    const render::Letterbox& letterbox() const { return m_letterbox; }

private:
    SystemInfo m_info;
    render::Letterbox m_letterbox;
    std::vector<std::string> m_openedUrls;
    int m_exitCalls = 0;
    bool m_statusBarHidden = false;
    bool m_idleTimer = true;
    int m_notificationCancels = 0;
    LocalDate m_date;
    LocalTime m_time;
};

} // namespace platform::headless
