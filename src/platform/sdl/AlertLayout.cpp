#include "platform/sdl/AlertLayout.h"

#include <algorithm>
#include <cmath>

namespace platform::sdl {

namespace {

int panelWidth(int windowWidth) {
    return std::min(windowWidth - 2 * std::max(8, windowWidth / 20), std::max(240, windowWidth * 11 / 20));
}

} // namespace

double AlertLayout::unit(int windowWidth, int windowHeight) {
    // 1 at 800 pixels of the short side, the phone layouts' own scale.
    return std::max(0.5, std::min(windowWidth, windowHeight) / 800.0);
}

int AlertLayout::messageWidth(int windowWidth, int windowHeight) {
    const int padding = static_cast<int>(std::lround(24 * unit(windowWidth, windowHeight)));
    return std::max(40, panelWidth(windowWidth) - 2 * padding);
}

AlertLayout AlertLayout::compute(const AlertMetrics& m) {
    AlertLayout l;
    const double u = unit(m.windowWidth, m.windowHeight);
    l.padding = static_cast<int>(std::lround(24 * u));
    l.cornerRadius = static_cast<int>(std::lround(14 * u));
    const int gap = static_cast<int>(std::lround(12 * u));
    const int buttonHeight = static_cast<int>(std::lround(56 * u));
    const int width = panelWidth(m.windowWidth);
    const int count = std::clamp(m.buttonCount, 0, 3);

    int height = l.padding;
    if (m.titleHeight > 0) height += m.titleHeight + gap;
    height += m.messageHeight + l.padding;
    if (count > 0) height += buttonHeight + l.padding;

    l.panel = {(m.windowWidth - width) / 2, (m.windowHeight - height) / 2, width, height};
    int y = l.panel.y + l.padding;
    const int innerX = l.panel.x + l.padding;
    const int innerWidth = width - 2 * l.padding;
    if (m.titleHeight > 0) {
        l.title = {innerX, y, innerWidth, m.titleHeight};
        y += m.titleHeight + gap;
    }
    l.message = {innerX, y, innerWidth, m.messageHeight};
    y += m.messageHeight + l.padding;
    if (count > 0) {
        const int buttonWidth = (innerWidth - (count - 1) * gap) / count;
        for (int i = 0; i < count; ++i)
            l.buttons.push_back({innerX + i * (buttonWidth + gap), y, buttonWidth, buttonHeight});
    }
    return l;
}

std::optional<int> AlertLayout::buttonAt(int x, int y) const {
    const SDL_Point point{x, y};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (SDL_PointInRect(&point, &buttons[i])) return static_cast<int>(i) + 1;
    return std::nullopt;
}

} // namespace platform::sdl
