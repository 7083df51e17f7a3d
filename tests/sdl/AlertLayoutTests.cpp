/*
 * Checks the geometry of an alert without a window or a renderer. AlertLayout::compute takes the
 * window size, the heights of the title and the message and the number of buttons, and gives back
 * rectangles; the tests compare these with each other instead of with fixed pixels. Clicks go
 * through buttonAt, which counts the buttons from 1 and gives something false where there is none.
 */
#include <gtest/gtest.h>

#include "platform/sdl/AlertLayout.h"

using platform::sdl::AlertLayout;

namespace {

SDL_Point centre(const SDL_Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// Shared edges count as inside, so a rectangle lies inside itself.
bool inside(const SDL_Rect& inner, const SDL_Rect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
           inner.y + inner.h <= outer.y + outer.h;
}

} // namespace

TEST(AlertLayout, ButtonsSitSideBySideInsideThePanelAndAnswerWithTheirNumber) {
    struct Case {
        int width, height, buttons;
    };
    const Case cases[] = {{1280, 800, 1}, {1280, 800, 2}, {1280, 800, 3}, {854, 480, 3}, {400, 300, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " with " + std::to_string(c.buttons));
        const auto l = AlertLayout::compute({.windowWidth = c.width, .windowHeight = c.height, .titleHeight = 30,
                                             .messageHeight = 90, .buttonCount = c.buttons});
        // An assertion and not an expectation, since the loop below indexes the buttons up to this
        // count.
        ASSERT_EQ(static_cast<int>(l.buttons.size()), c.buttons);
        const SDL_Rect window{0, 0, c.width, c.height};
        EXPECT_TRUE(inside(l.panel, window));
        EXPECT_TRUE(inside(l.message, l.panel));
        EXPECT_GE(l.message.y, l.title.y + l.title.h); // the title above the message
        for (int i = 0; i < c.buttons; ++i) {
            const SDL_Rect& b = l.buttons[i];
            EXPECT_TRUE(inside(b, l.panel));
            EXPECT_GE(b.y, l.message.y + l.message.h); // below the message
            if (i > 0) {
                EXPECT_GT(b.x, l.buttons[i - 1].x + l.buttons[i - 1].w); // a gap, no overlap
            }
            const SDL_Point p = centre(b);
            EXPECT_EQ(l.buttonAt(p.x, p.y), i + 1);
        }
        // Between buttons, on the message and outside the panel nothing answers.
        if (c.buttons > 1) {
            // x + w is already the first column past the button, and this is the one after it: for
            // a button at 100 with width 50 it is 151. The gap must therefore be at least two
            // pixels wide.
            const int gapX = l.buttons[0].x + l.buttons[0].w + 1;
            EXPECT_FALSE(l.buttonAt(gapX, centre(l.buttons[0]).y));
        }
        EXPECT_FALSE(l.buttonAt(centre(l.message).x, centre(l.message).y));
        // The height is that of the buttons, so x alone puts this point outside.
        EXPECT_FALSE(l.buttonAt(l.panel.x - 1, centre(l.buttons[0]).y));
    }
}

TEST(AlertLayout, MoreThanThreeButtonsAreCutToThree) {
    const auto l = AlertLayout::compute({.windowWidth = 1280, .windowHeight = 800, .messageHeight = 40, .buttonCount = 5});
    EXPECT_EQ(l.buttons.size(), 3u);
}

TEST(AlertLayout, TheMessageWrapsAtTheWidthItIsGiven) {
    const auto l = AlertLayout::compute({.windowWidth = 854, .windowHeight = 480, .messageHeight = 40, .buttonCount = 2});
    // messageWidth needs the window size only, so a caller can wrap and measure the text first and
    // then pass its height to compute.
    EXPECT_EQ(l.message.w, AlertLayout::messageWidth(854, 480));
}
