// The device as the desktop plays it: the simulated screen's size, simulator or not, links
// opened with xdg-open, and exit ending the backend's loop.
#pragma once

#include <ctime>
#include <functional>

#include "platform/Console.h"
#include "platform/System.h"

namespace platform::sdl {

class DesktopSystem : public System {
public:
    // screenInContent and exit come from the backend, which owns the window and the loop.
    DesktopSystem(SystemInfo info, Console& console, std::function<Bounds()> screenInContent,
                  std::function<void()> onExit)
        : m_info(std::move(info)), m_console(console), m_screenInContent(std::move(screenInContent)),
          m_onExit(std::move(onExit)) {}

    const SystemInfo& info() const override { return m_info; }
    Bounds screenInContent() const override { return m_screenInContent(); }
    void openUrl(const std::string& url) override;
    void exit() override { m_onExit(); }
    void hideStatusBar() override {} // a window has no status bar
    void setIdleTimer(bool enabled) override;
    void cancelNotifications() override {} // the desktop shows none of ours
    LocalDate localDate() const override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    }
    LocalTime localTime() const override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return {local.tm_hour, local.tm_min};
    }

private:
    SystemInfo m_info;
    Console& m_console;
    std::function<Bounds()> m_screenInContent;
    std::function<void()> m_onExit;
};

} // namespace platform::sdl
