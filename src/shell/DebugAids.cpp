// Debug aids. The on-screen log stands in for a console that a device does not show; on the
// desktop the console is standard output already, so the log is only made on a device.
#include "shell/DebugAids.h"

#include <cstdio>

#include "shell/AppContext.h"

namespace lumetta {

namespace {

// Numbers as the console shows them: whole ones without a fraction.
std::string formatNumber(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.14g", v);
    return buffer;
}

constexpr const char* kLogSeparator = "\n/////////////////////////////////\n\n";

} // namespace

void DebugAids::install() {
    installTouchPrinter();
    if (!m_ctx.simulator) installOnScreenLog();
}

void DebugAids::installTouchPrinter() {
    const auto& p = m_ctx.profile;
    m_touchArea = m_ctx.platform.display.newRect(p.contentWidth, p.contentHeight);
    m_touchArea->setAnchor(platform::Anchor::TopLeft);
    m_touchArea->setPosition(0, 0);
    m_touchArea->setAlpha(0.01);
    m_touchArea->setName("debug_touch_area");
    m_touchArea->setTouchListener([this](const platform::TouchEvent& event) {
        if (event.phase == platform::TouchPhase::Began)
            m_ctx.log("x = " + formatNumber(event.point.x) + ", y = " + formatNumber(event.point.y));
        return false; // the touch goes on to what lies below
    });
    m_ctx.platform.runtime.stage().root().insert(m_touchArea);
}

void DebugAids::installOnScreenLog() {
    m_logButton = m_ctx.platform.display.newRect(50, 50);
    m_logButton->setFill(platform::Color{0, 255, 0, 255});
    m_logButton->setAnchor(platform::Anchor::TopLeft);
    m_logButton->setPosition(m_ctx.profile.contentWidth - 70, 20);
    m_logButton->setName("debug_log");
    m_logButton->setTouchListener([this](const platform::TouchEvent& event) {
        if (event.phase == platform::TouchPhase::Ended) showLog();
        return true;
    });
    m_ctx.platform.runtime.stage().root().insert(m_logButton);
    m_ctx.platform.console.addObserver([this](const std::string& line) { appendLine(line); });
}

void DebugAids::appendLine(const std::string& line) {
    // The stamp is the hour and minute of the device's clock, neither padded.
    const platform::LocalTime time = m_ctx.platform.system.localTime();
    m_log += "[" + std::to_string(time.hour) + ":" + std::to_string(time.minute) + "] " + line + "\t\n";
    if (m_logButton && !m_logButton->isRemoved()) m_logButton->toFront();
}

void DebugAids::showLog() {
    m_ctx.platform.dialogs.showAlert("!!", m_log, {"OK", "Clear"}, [this](const platform::AlertAnswer& answer) {
        if (!answer.dismissed && answer.buttonIndex == 2) m_log.clear();
    });
    m_log += kLogSeparator;
}

} // namespace lumetta
