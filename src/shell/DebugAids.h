// What the debug build (--debug) adds: a see-through rectangle over the content that prints
// where each touch starts, and on a device (not the simulator) an on-screen log behind a green
// square whose tap shows the whole log in an alert. `create` itself prints "[UI] создан " lines.
//
//   auto aids = std::make_unique<DebugAids>(ctx);
//   aids->install();
#pragma once

#include <string>

#include "platform/FrameListeners.h"
#include "platform/Rect.h"

namespace lumetta {

struct AppContext;

class DebugAids {
public:
    explicit DebugAids(AppContext& ctx) : m_ctx(ctx) {}
    void install();

    const std::string& log() const { return m_log; }

private:
    void installTouchPrinter();
    void installOnScreenLog();
    void appendLine(const std::string& line);
    void showLog();

    AppContext& m_ctx;
    platform::RectPtr m_touchArea;
    platform::RectPtr m_logButton;
    std::string m_log;
};

} // namespace lumetta
