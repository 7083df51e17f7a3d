#include <gtest/gtest.h>

#include "platform/sdl/WindowFit.h"

using platform::sdl::fitWindow;
using platform::sdl::PixelSize;

TEST(WindowFit, TheSimulatedScreenShrinksToNinetyPercentOfTheDesktopKeepingItsShape) {
    struct Case {
        PixelSize screen, desktop, window;
    };
    const Case cases[] = {
        {{1280, 800}, {1920, 1080}, {1280, 800}}, // fits: shown pixel for pixel
        {{1280, 800}, {1366, 768}, {1106, 691}},  // the height limits: 691 = 0.9 * 768
        {{854, 480}, {800, 1280}, {720, 405}},    // a portrait desktop: the width limits
        {{800, 480}, {0, 0}, {800, 480}},         // no desktop size known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktop.width) + "x" + std::to_string(c.desktop.height));
        EXPECT_EQ(fitWindow(c.screen, c.desktop), c.window);
    }
}
