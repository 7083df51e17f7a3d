// Where the parts of a desktop alert go in the window: a panel centred on the window, the title
// and the message stacked in it, and up to three buttons side by side along its bottom. Pure
// geometry, so the hit test that answers a click is the same one the painter draws by.
//
// The panel never grows past the window: a message too tall for it gets a window onto it
// (`message`, scrolled over `messageScrollMax` pixels) while the title and the buttons stay in
// sight. The buttons grow together to the tallest label, which wraps inside its button.
//
//   AlertLayout l = AlertLayout::compute({.windowWidth = 1280, .windowHeight = 800, .titleHeight = 30,
//                                         .messageHeight = 60, .buttonCount = 2});
//   if (auto n = l.buttonAt(x, y)) answer(*n);   // 1-based
#pragma once

#include <optional>
#include <vector>

#include <SDL.h>

namespace platform::sdl {

struct AlertMetrics {
    int windowWidth = 0;
    int windowHeight = 0;
    int titleHeight = 0;       // of the rendered title, 0 without one
    int messageHeight = 0;     // of the whole wrapped message
    int buttonCount = 0;       // 0 to 3
    int buttonLabelHeight = 0; // of the tallest wrapped label
};

struct AlertLayout {
    SDL_Rect panel{};
    SDL_Rect title{};
    SDL_Rect message{};       // the part of the message in sight
    int messageScrollMax = 0; // how far the message scrolls under it
    std::vector<SDL_Rect> buttons;
    int padding = 0;
    int cornerRadius = 0;

    // The message's wrap width for a window of this width (measure with it, then compute()).
    static int messageWidth(int windowWidth, int windowHeight);
    // The room for a label in each of `count` buttons (wrap the labels at it, then compute()).
    static int labelWidth(int windowWidth, int windowHeight, int count);
    // A size unit that follows the window, so the alert reads alike at every window size.
    static double unit(int windowWidth, int windowHeight);
    static AlertLayout compute(const AlertMetrics& metrics);

    // The 1-based number of the button under a window point.
    std::optional<int> buttonAt(int x, int y) const;
};

} // namespace platform::sdl
