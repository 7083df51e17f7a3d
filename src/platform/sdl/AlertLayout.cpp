/*
 * Derives the rectangles of an alert from the window size and the measured heights of its texts.
 * Callers first wrap their texts at messageWidth() and labelWidth(), then pass the resulting
 * heights to compute(). All of these share panelWidth() and unit(), so texts are measured for the
 * same panel that is laid out.
 */
#include "platform/sdl/AlertLayout.h"

#include <algorithm>
#include <cmath>

namespace platform::sdl {

namespace {

int panelWidth(int windowWidth) {
    // The side margin wins over the 240 pixel minimum: a 1280 window gives 704, a 400 one 240, and
    // a 240 one 216.
    return std::min(windowWidth - 2 * std::max(8, windowWidth / 20), std::max(240, windowWidth * 11 / 20));
}

int scaled(double value, double unit) { return static_cast<int>(std::lround(value * unit)); }

} // namespace

double AlertLayout::unit(int windowWidth, int windowHeight) {
    // 1 at 800 pixels of the short side, the phone layouts' own scale.
    return std::max(0.5, std::min(windowWidth, windowHeight) / 800.0);
}

int AlertLayout::messageWidth(int windowWidth, int windowHeight) {
    const int padding = scaled(24, unit(windowWidth, windowHeight));
    return std::max(40, panelWidth(windowWidth) - 2 * padding);
}

int AlertLayout::labelWidth(int windowWidth, int windowHeight, int count) {
    const double u = unit(windowWidth, windowHeight);
    const int padding = scaled(24, u), gap = scaled(12, u);
    // At least 1, since the count divides below.
    count = std::clamp(count, 1, 3);
    const int innerWidth = panelWidth(windowWidth) - 2 * padding;
    return std::max(16, (innerWidth - (count - 1) * gap) / count - padding);
}

AlertLayout AlertLayout::compute(const AlertMetrics& m) {
    AlertLayout l;
    const double u = unit(m.windowWidth, m.windowHeight);
    l.padding = scaled(24, u);
    l.cornerRadius = scaled(14, u);
    const int gap = scaled(12, u);
    const int count = std::clamp(m.buttonCount, 0, 3);
    // Tall labels stretch the buttons, keeping half a gap above and below.
    const int buttonHeight = std::max(scaled(56, u), m.buttonLabelHeight + gap);
    const int width = panelWidth(m.windowWidth);

    // Everything but the message, which takes what room is left.
    int fixed = 2 * l.padding;
    if (m.titleHeight > 0) fixed += m.titleHeight + gap;
    if (count > 0) fixed += buttonHeight + l.padding;
    const int margin = std::max(4, l.padding / 2);
    const int room = std::max(0, m.windowHeight - 2 * margin - fixed);
    const int messageShown = std::min(m.messageHeight, room);
    // With 606 pixels of room, a 700 pixel message shows 606 and scrolls over 94.
    l.messageScrollMax = m.messageHeight - messageShown;
    const int height = fixed + messageShown;

    l.panel = {(m.windowWidth - width) / 2, (m.windowHeight - height) / 2, width, height};
    int y = l.panel.y + l.padding;
    const int innerX = l.panel.x + l.padding;
    const int innerWidth = width - 2 * l.padding;
    if (m.titleHeight > 0) {
        l.title = {innerX, y, innerWidth, m.titleHeight};
        y += m.titleHeight + gap;
    }
    l.message = {innerX, y, innerWidth, messageShown};
    y += messageShown + l.padding;
    if (count > 0) {
        // Two buttons in 656 pixels with a gap of 12 get 322 each; any remainder stays unused at
        // the right.
        const int buttonWidth = (innerWidth - (count - 1) * gap) / count;
        for (int i = 0; i < count; ++i)
            l.buttons.push_back({innerX + i * (buttonWidth + gap), y, buttonWidth, buttonHeight});
    }
    return l;
}

std::optional<int> AlertLayout::buttonAt(int x, int y) const {
    // Gaps between buttons, and each button's right and bottom edge, count as outside.
    const SDL_Point point{x, y};
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (SDL_PointInRect(&point, &buttons[i])) return static_cast<int>(i) + 1;
    return std::nullopt;
}

} // namespace platform::sdl
