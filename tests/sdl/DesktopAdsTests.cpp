// The desktop's test ads: where they stand (the real ones' size and place, the same bounds the
// test backend lists), and how they take clicks as a device's ads take touches: a click on the
// banner is an ad click and never reaches the app; a fresh full-screen ad ignores clicks for
// its first half second and then closes by its close control alone.
#include <gtest/gtest.h>

#include "platform/AdPlacement.h"
#include "platform/sdl/DesktopAds.h"

namespace {

using platform::Bounds;

TEST(AdPlacement, BannersHaveTheStandardSizeAndFullScreenAdsCoverTheScreen) {
    struct Case {
        const char* type;
        double x, y;
        Bounds expected;
    };
    const Bounds screen{-40, 0, 1320, 800};
    const Case cases[] = {
        {"banner", 1000, 750, {1000, 750, 1320, 800}},
        {"banner", 480, 0, {480, 0, 800, 50}},
        {"interstitial", 0, 0, screen},
    };
    for (const Case& c : cases) {
        const auto b = platform::adBounds(c.type, c.x, c.y, screen);
        ASSERT_TRUE(b) << c.type;
        EXPECT_DOUBLE_EQ(b->xMin, c.expected.xMin) << c.type;
        EXPECT_DOUBLE_EQ(b->yMin, c.expected.yMin) << c.type;
        EXPECT_DOUBLE_EQ(b->xMax, c.expected.xMax) << c.type;
        EXPECT_DOUBLE_EQ(b->yMax, c.expected.yMax) << c.type;
    }
    EXPECT_FALSE(platform::adBounds("video", 0, 0, screen));
    // The close control lies inside the screen's top-right corner.
    for (const Bounds s : {Bounds{0, 0, 800, 480}, Bounds{-40, 0, 1320, 800}}) {
        const Bounds close = platform::interstitialCloseBounds(s);
        EXPECT_GT(close.xMin, s.xMin + s.width() / 2);
        EXPECT_LE(close.xMax, s.xMax);
        EXPECT_GE(close.yMin, s.yMin);
        EXPECT_LT(close.yMax, s.yMin + s.height() / 4);
        EXPECT_GE(close.width(), 36);
    }
}

class DesktopAdsTest : public ::testing::Test {
protected:
    // A 1600 x 1000 window around the 1280 x 800 tablet content: the clicks go through the letterbox.
    platform::Runtime runtime{{1280, 800}};
    platform::Console console;
    platform::render::SdlGraphics graphics;
    platform::render::Letterbox box = platform::render::Letterbox::fit({1280, 800}, 1600, 1000);
    double nowMs = 0; // the real clock, as the test moves it
    platform::sdl::DesktopAds ads{runtime, console, graphics, [this] { return nowMs; }};

    void SetUp() override {
        console.setKeepLines(true);
        console.setEcho(false);
    }

    bool click(double contentX, double contentY) {
        const platform::Point p = box.toPixels({contentX, contentY});
        const int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        const bool down = ads.mouseDown(x, y, box);
        const bool up = ads.mouseUp(x, y, box);
        EXPECT_EQ(down, up);
        return down;
    }
    bool printed(const std::string& line) const {
        for (const auto& l : console.lines())
            if (l == line) return true;
        return false;
    }
    void at(double ms) { nowMs = ms; }
    // The window presents its frame, the ads drawn over the app's.
    void present() {
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1600, 1000, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
        ads.draw(renderer, box);
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
    }
};

TEST_F(DesktopAdsTest, TheBannerTakesTheClicksOnItAndNoOthers) {
    ads.show("banner", 960, 750, platform::AdAudience::ChildDirected);
    EXPECT_TRUE(click(1100, 775));
    EXPECT_TRUE(printed("[desktop] test banner clicked (an ad click)"));
    EXPECT_FALSE(click(900, 775)); // beside it: the app's
    EXPECT_FALSE(click(1100, 740));
}

TEST_F(DesktopAdsTest, TheFullScreenAdIgnoresClicksAtFirstAndThenClosesByItsCloseControlOnly) {
    at(600);
    ads.show("interstitial", 0, 0, platform::AdAudience::ChildDirected);
    at(1000);
    EXPECT_TRUE(click(640, 400)); // asked for, not yet on the screen: quiet as well
    present();                    // on the screen from now
    const Bounds close = platform::interstitialCloseBounds(box.screenInContent());
    const double cx = (close.xMin + close.xMax) / 2, cy = (close.yMin + close.yMax) / 2;

    at(1000 + platform::kInterstitialQuietMs - 20);
    EXPECT_TRUE(click(cx, cy)); // taken, so the app gets nothing, but answered by nothing
    EXPECT_TRUE(click(640, 400));
    EXPECT_TRUE(ads.hasOverlay());
    EXPECT_FALSE(printed("[desktop] test interstitial clicked (an ad click)"));

    at(1000 + platform::kInterstitialQuietMs);
    EXPECT_TRUE(click(640, 400));
    EXPECT_TRUE(printed("[desktop] test interstitial clicked (an ad click)"));
    EXPECT_TRUE(ads.hasOverlay());
    EXPECT_TRUE(click(cx, cy));
    EXPECT_TRUE(printed("[desktop] test interstitial closed"));
    EXPECT_FALSE(ads.hasOverlay());
    EXPECT_FALSE(click(640, 400)); // the app's again
}

TEST_F(DesktopAdsTest, APressBegunInTheQuietTimeDoesNotCloseTheAdWhenItEnds) {
    at(1000);
    ads.show("interstitial", 0, 0, platform::AdAudience::ChildDirected);
    present();
    const Bounds close = platform::interstitialCloseBounds(box.screenInContent());
    const platform::Point p = box.toPixels({(close.xMin + close.xMax) / 2, (close.yMin + close.yMax) / 2});
    at(1100);
    EXPECT_TRUE(ads.mouseDown(static_cast<int>(p.x), static_cast<int>(p.y), box));
    at(1700);
    EXPECT_TRUE(ads.mouseUp(static_cast<int>(p.x), static_cast<int>(p.y), box));
    EXPECT_TRUE(ads.hasOverlay());
}

} // namespace
