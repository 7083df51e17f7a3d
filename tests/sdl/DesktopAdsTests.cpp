// Where the desktop's test ads stand: a banner of the network's size for the profile at the
// asked corner, an interstitial over the whole screen.
#include <gtest/gtest.h>

#include "platform/sdl/DesktopAds.h"

namespace {

using platform::Bounds;
using platform::sdl::testAdBounds;

TEST(DesktopAds, TestAdsTakeTheRealOnesSizeAndPlace) {
    struct Case {
        const char* type;
        platform::Size content;
        double x, y;
        Bounds expected;
    };
    const Bounds screen{-40, 0, 1320, 800};
    const Case cases[] = {
        {"banner", {1280, 800}, -40, 0, {-40, 0, 688, 90}},
        {"banner", {854, 480}, 0, 0, {0, 0, 320, 50}},
        {"banner", {800, 480}, 10, 20, {10, 20, 330, 70}},
        {"interstitial", {1280, 800}, 0, 0, screen},
    };
    for (const Case& c : cases) {
        const auto b = testAdBounds(c.type, c.x, c.y, c.content, screen);
        ASSERT_TRUE(b) << c.type;
        EXPECT_DOUBLE_EQ(b->xMin, c.expected.xMin) << c.type;
        EXPECT_DOUBLE_EQ(b->yMin, c.expected.yMin) << c.type;
        EXPECT_DOUBLE_EQ(b->xMax, c.expected.xMax) << c.type;
        EXPECT_DOUBLE_EQ(b->yMax, c.expected.yMax) << c.type;
    }
    EXPECT_FALSE(testAdBounds("video", 0, 0, {1280, 800}, screen));
}

} // namespace
