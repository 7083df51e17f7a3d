// Real renders by the software renderer, read back pixel by pixel: transforms compose through
// nested groups, alpha blends, the letterbox leaves black bars, scroll views clip.
#include <filesystem>
#include <string>

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Group.h"
#include "platform/Image.h"
#include "platform/Rect.h"
#include "platform/ScrollView.h"
#include "platform/Stage.h"
#include "platform/Text.h"
#include "platform/render/SoftwareScreen.h"

using namespace platform;
using platform::render::Letterbox;
using platform::render::SdlGraphics;
using platform::render::SoftwareScreen;

namespace {

constexpr Color kRed{255, 0, 0, 255};
constexpr Color kWhite{255, 255, 255, 255};

// Anchored at the top left by default, so a rectangle's position is its corner and the expected
// pixels can be read straight from the numbers.
RectPtr filledRect(double w, double h, Color fill, Anchor anchor = Anchor::TopLeft) {
    auto r = Rect::make(w, h);
    r->setFill(fill);
    r->setAnchor(anchor);
    return r;
}

::testing::AssertionResult isColor(std::optional<Color> got, Color want, int tolerance = 2) {
    // An empty reading means the point is off the screen and must be ruled out before the channels
    // are read.
    if (!got) return ::testing::AssertionFailure() << "outside the screen";
    // Works on ints so that the difference can go below zero. Alpha is not compared.
    auto near = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (near(got->r, want.r) && near(got->g, want.g) && near(got->b, want.b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got->r) << ", " << int(got->g) << ", " << int(got->b)
                                         << "), want (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
}

} // namespace

class RenderedTree : public testing::Test {
protected:
    // A screen of the given pixels showing a 1280x800 content area.
    SoftwareScreen& renderAt(int w, int h) {
        // A new screen for each call, so nothing from an earlier frame can show through. It also
        // replaces the previous screen: a reference returned before is dead after the next call.
        m_screen = std::make_unique<SoftwareScreen>(m_graphics, w, h);
        m_screen->draw(*m_root, Letterbox::fit(m_content, w, h));
        return *m_screen;
    }
    Size m_content{1280, 800};
    SdlGraphics m_graphics;
    GroupPtr m_root = Group::make();
    // Declared after m_graphics, which it is built with, so it is destroyed first.
    std::unique_ptr<SoftwareScreen> m_screen;
};

TEST_F(RenderedTree, RotationInsideMirrorInsideTranslationLandsWhereComposed) {
    // outer moves to (600, 300); mirror flips x about (100, 0) of outer; the 200x100 rect turns
    // 90 degrees clockwise about its top-left corner. Composed: content x 700..800, y 300..500.
    auto outer = Group::make();
    outer->setPosition(600, 300);
    auto mirror = Group::make();
    mirror->setPosition(100, 0);
    mirror->setXScale(-1);
    auto rect = filledRect(200, 100, kRed);
    // With y pointing down, the turned rectangle covers x -100..0, y 0..200. The mirror makes that
    // x 0..100 and moves it to 100..200, and outer adds (600, 300).
    rect->setRotation(90);
    mirror->insert(rect);
    outer->insert(mirror);
    m_root->insert(outer);

    // 1280x720 for 1280x800 content: scale 0.9, bars 64 px wide left and right.
    auto& screen = renderAt(1280, 720);
    // Turns content coordinates into screen pixels: (750, 400) becomes (739, 360).
    auto px = [](double x, double y) { return std::pair{int(64 + 0.9 * x), int(0.9 * y)}; };
    struct Probe {
        double x, y;
        Color want;
        const char* what;
    };
    // The last two probes catch a wrong composition. Without the mirror the box would be x
    // 600..700, y 300..500; with the opposite turn it would be x 600..700, y 100..300.
    const Probe probes[] = {
        {750, 400, kRed, "centre of the composed box"},
        {705, 305, kRed, "near its top-left corner"},
        {795, 495, kRed, "near its bottom-right corner"},
        {690, 400, {0, 0, 0, 255}, "left of it"},
        {810, 400, {0, 0, 0, 255}, "right of it"},
        {750, 290, {0, 0, 0, 255}, "above it"},
        {650, 400, {0, 0, 0, 255}, "where it would be without the mirror"},
        {650, 200, {0, 0, 0, 255}, "where a counter-clockwise turn would put it"},
    };
    for (const auto& p : probes) {
        SCOPED_TRACE(p.what);
        auto [x, y] = px(p.x, p.y);
        EXPECT_TRUE(isColor(screen.pixel(x, y), p.want));
    }
}

TEST_F(RenderedTree, LetterboxLeavesBlackBarsBesideTheContent) {
    m_root->insert(filledRect(1280, 800, kWhite));
    auto& screen = renderAt(1280, 720);
    EXPECT_TRUE(isColor(screen.pixel(10, 360), {0, 0, 0, 255}));
    // The content spans pixels 64 to 1216, so 62 and 66 here, and 1213 and 1218 below, lie close
    // on either side of its edges.
    EXPECT_TRUE(isColor(screen.pixel(62, 360), {0, 0, 0, 255}));
    EXPECT_TRUE(isColor(screen.pixel(66, 360), kWhite));
    EXPECT_TRUE(isColor(screen.pixel(1213, 10), kWhite));
    EXPECT_TRUE(isColor(screen.pixel(1218, 700), {0, 0, 0, 255}));
    EXPECT_TRUE(isColor(screen.pixel(1270, 360), {0, 0, 0, 255}));
}

TEST_F(RenderedTree, DrawingOutsideTheContentShowsInTheBars) {
    // The app covers the bars itself; the renderer must not hide what it draws there.
    auto wide = filledRect(1400, 100, kRed);
    // At scale 0.9 the rectangle runs from pixel 64 - 54 = 10 to 1270, so x = 20 is inside the
    // left bar.
    wide->setPosition(-60, 0);
    m_root->insert(wide);
    auto& screen = renderAt(1280, 720);
    EXPECT_TRUE(isColor(screen.pixel(20, 40), kRed));
}

TEST_F(RenderedTree, AlphaOfObjectAndAncestorsBlends) {
    struct Case {
        double groupAlpha, rectAlpha;
        Color background;
        Color want;
    };
    // Alphas multiply down the tree: 0.5 x 0.5 leaves a quarter of the red over black, 255 / 4 =
    // 64. Half red over white keeps red at 255 and halves the other two channels to 128.
    const Case cases[] = {
        {1.0, 0.5, kWhite, {255, 128, 128, 255}},
        {0.5, 1.0, kWhite, {255, 128, 128, 255}},
        {0.5, 0.5, {0, 0, 0, 255}, {64, 0, 0, 255}},
        {1.0, 0.0, kWhite, kWhite},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.groupAlpha << " x " << c.rectAlpha);
        // Starts from an empty tree, or the rectangles of earlier cases would still lie
        // underneath.
        m_root = Group::make();
        m_root->insert(filledRect(1280, 800, c.background));
        auto group = Group::make();
        group->setAlpha(c.groupAlpha);
        auto rect = filledRect(100, 100, kRed);
        rect->setAlpha(c.rectAlpha);
        group->insert(rect);
        m_root->insert(group);
        EXPECT_TRUE(isColor(renderAt(1280, 800).pixel(50, 50), c.want, 3));
    }
}

TEST_F(RenderedTree, HiddenObjectsDrawNothing) {
    auto rect = filledRect(100, 100, kRed);
    rect->setVisible(false);
    m_root->insert(rect);
    // Visible but never given a fill: the second way to draw nothing, placed beside the hidden
    // rectangle so that each has its own probe.
    auto unfilled = Rect::make(100, 100);
    unfilled->setAnchor(Anchor::TopLeft);
    unfilled->setPosition(200, 0);
    m_root->insert(unfilled);
    auto& screen = renderAt(1280, 800);
    EXPECT_TRUE(isColor(screen.pixel(50, 50), {0, 0, 0, 255}));
    EXPECT_TRUE(isColor(screen.pixel(250, 50), {0, 0, 0, 255}));
}

TEST_F(RenderedTree, ScrollViewClipsItsContentToItsRectangle) {
    Stage stage(m_content);
    // The view shows x 100..300, y 100..200. It goes under m_root because that is the tree
    // renderAt draws; the stage is needed just to make it.
    auto view = ScrollView::make(stage, {.left = 100, .top = 100, .width = 200, .height = 100});
    // Far larger than the view in both directions, so without the clip the probes at (150, 205)
    // and (500, 500) would be red.
    view->insertContent(filledRect(1000, 1000, kRed));
    m_root->insert(view);

    auto& screen = renderAt(1280, 800);
    EXPECT_TRUE(isColor(screen.pixel(150, 150), kRed));
    EXPECT_TRUE(isColor(screen.pixel(295, 195), kRed));
    EXPECT_TRUE(isColor(screen.pixel(95, 150), {0, 0, 0, 255}));
    EXPECT_TRUE(isColor(screen.pixel(150, 205), {0, 0, 0, 255}));
    EXPECT_TRUE(isColor(screen.pixel(500, 500), {0, 0, 0, 255}));
}

TEST_F(RenderedTree, ScrolledContentMovesInsideTheClip) {
    Stage stage(m_content);
    auto view = ScrollView::make(stage, {.left = 100, .top = 100, .width = 200, .height = 100,
                                         .verticalScrollDisabled = true});
    auto strip = Group::make();
    strip->insert(filledRect(600, 100, kWhite));
    auto marker = filledRect(50, 100, kRed);
    // The marker takes x 250..300 of the strip, which is 350..400 on screen before scrolling, past
    // the view's right edge at 300.
    marker->setPosition(250, 0);
    strip->insert(marker);
    view->insertContent(strip);
    m_root->insert(view);

    EXPECT_TRUE(isColor(renderAt(1280, 800).pixel(120, 150), kWhite));
    view->scrollTo({-250, 0}); // the marker comes to the view's left edge
    auto& screen = renderAt(1280, 800);
    // After scrolling, screen x = 120 shows strip x = 270, inside the marker, and x = 200 shows
    // 350, past it. At x = 60 the strip's white would show if the clip moved along with the
    // content.
    EXPECT_TRUE(isColor(screen.pixel(120, 150), kRed));
    EXPECT_TRUE(isColor(screen.pixel(200, 150), kWhite));
    EXPECT_TRUE(isColor(screen.pixel(60, 150), {0, 0, 0, 255})) << "scrolled-out content stays clipped";
}

TEST_F(RenderedTree, MirroredImageShowsItsPictureFlipped) {
    const auto file = std::filesystem::temp_directory_path() / ("lumetta-halves-" + std::to_string(::getpid()) + ".png");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 50, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect left{0, 0, 50, 50}, right{50, 0, 50, 50};
    SDL_FillRect(s, &left, SDL_MapRGBA(s->format, 0, 0, 255, 255));
    SDL_FillRect(s, &right, SDL_MapRGBA(s->format, 0, 255, 0, 255));
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
    auto image = Image::make(m_graphics.loadBitmap(file.string()), file.string());
    // The pixels are in memory by now, so later draws do not need the file.
    std::filesystem::remove(file);
    image->setPosition(200, 100); // centre anchor
    m_root->insert(image);

    // Centred on (200, 100), the picture covers x 150..250, so 170 is in its blue left half and
    // 230 in its green right half. Mirroring about the centre keeps the box and swaps the colours.
    EXPECT_TRUE(isColor(renderAt(1280, 800).pixel(170, 100), {0, 0, 255, 255}));
    image->setXScale(-1);
    auto& screen = renderAt(1280, 800);
    EXPECT_TRUE(isColor(screen.pixel(170, 100), {0, 255, 0, 255}));
    EXPECT_TRUE(isColor(screen.pixel(230, 100), {0, 0, 255, 255}));
}

TEST_F(RenderedTree, TextDrawsInItsColourWithinItsBounds) {
    auto text = Text::make(m_graphics, "ЛУМЕТТА", "Rotonda Bold", 60);
    text->setColor({0, 255, 0, 255});
    text->setAnchor(Anchor::TopLeft);
    text->setPosition(100, 100);
    m_root->insert(text);
    auto& screen = renderAt(1280, 800);

    const Bounds b = text->worldBounds();
    int green = 0, outside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 800; ++x) {
            auto c = screen.pixel(x, y);
            // Leaves out the background and the faint pixels on the smoothed edges of the letters.
            if (c->g < 128) continue;
            if (b.contains({double(x), double(y)})) ++green;
            else ++outside;
        }
    // Proves that text was drawn at all; on an empty screen the check for stray pixels would pass
    // as well.
    EXPECT_GT(green, 500);
    EXPECT_EQ(outside, 0);
}

TEST_F(RenderedTree, TexturesOfRemovedObjectsAreLetGo) {
    // One screen kept for the whole test, because renderAt would start a new texture cache with
    // each call.
    SoftwareScreen screen(m_graphics, 1280, 800);
    const Letterbox box = Letterbox::fit(m_content, 1280, 800);
    const auto file = std::filesystem::temp_directory_path() / ("lumetta-dot-" + std::to_string(::getpid()) + ".png");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    SDL_FreeSurface(s);
    auto image = Image::make(m_graphics.loadBitmap(file.string()), file.string());
    std::filesystem::remove(file);
    auto text = Text::make(m_graphics, "Раз", "", 20);
    m_root->insert(image);
    m_root->insert(text);
    screen.draw(*m_root, box);
    // One texture for the picture and one for the text.
    EXPECT_EQ(screen.cachedTextureCount(), 2u);

    text->setText("Два"); // a changed text replaces its texture, it does not add one
    screen.draw(*m_root, box);
    EXPECT_EQ(screen.cachedTextureCount(), 2u);

    // The text object itself stays alive in this test's variable, so its texture has to go because
    // it left the tree. Both are dropped by the time the next draw ends, which is why the count is
    // read after it.
    text->removeSelf();
    image->removeSelf();
    image.reset(); // the last holder of the bitmap
    screen.draw(*m_root, box);
    EXPECT_EQ(screen.cachedTextureCount(), 0u);
}

// An opaque picture at its own size on whole pixels (a background, the splash) shows exactly its
// own pixels, hides what lies under it, and still lies under what is drawn over it; one fading,
// or off the pixel grid, is drawn with the same pixels it would have had anyway.
TEST_F(RenderedTree, AnOpaquePictureAtItsOwnSizeShowsExactlyItsPixels) {
    const auto file = std::filesystem::temp_directory_path() / ("lumetta-noise-" + std::to_string(::getpid()) + ".png");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
    std::uint32_t x = 12345;
    for (int i = 0; i < 200 * 100; ++i) {
        // A fixed start gives the same noise on each run; the unsigned product wraps at 32 bits by
        // design. The colours come from the upper bytes because the low bits of such a generator
        // repeat quickly.
        x = x * 1664525u + 1013904223u;
        auto* p = static_cast<Uint8*>(s->pixels) + (i / 200) * s->pitch + (i % 200) * 4;
        p[0] = Uint8(x >> 24), p[1] = Uint8(x >> 16), p[2] = Uint8(x >> 8), p[3] = 255;
    }
    ASSERT_EQ(IMG_SavePNG(s, file.c_str()), 0);
    auto image = Image::make(m_graphics.loadBitmap(file.string()), file.string());
    std::filesystem::remove(file);
    image->setAnchor(Anchor::TopLeft);
    image->setPosition(300, 200);
    // Red under the whole picture, so any pixel that lets the background through no longer
    // matches.
    m_root->insert(filledRect(1280, 800, kRed));
    m_root->insert(image);
    // Covers screen x 310..330, y 210..230, which is the 20x20 patch of the picture that the loop
    // below skips.
    auto over = filledRect(20, 20, {0, 0, 255, 128});
    over->setPosition(310, 210);
    m_root->insert(over);

    auto& screen = renderAt(1280, 800);
    int exact = 0;
    for (int y = 0; y < 100; ++y)
        for (int px = 0; px < 200; ++px) {
            if (px >= 10 && px < 30 && y >= 10 && y < 30) continue; // under the blue square
            const auto* want = static_cast<const Uint8*>(s->pixels) + y * s->pitch + px * 4;
            // With no tolerance, a single channel off by one makes the pixel count as wrong.
            exact += isColor(screen.pixel(300 + px, 200 + y), {want[0], want[1], want[2], 255}, 0) ? 1 : 0;
        }
    EXPECT_EQ(exact, 200 * 100 - 400);
    // Picture pixel (15, 15) is at screen (315, 215), under the square. An alpha of 128 is about
    // half, so red and green are halved and blue is averaged with 255.
    const auto* under = static_cast<const Uint8*>(s->pixels) + 15 * s->pitch + 15 * 4;
    EXPECT_TRUE(isColor(screen.pixel(315, 215), {Uint8(under[0] / 2), Uint8(under[1] / 2), Uint8((under[2] + 255) / 2), 255}, 3))
        << "the square drawn over it blends with it";

    // Fading, and half a pixel off the grid: drawn as any picture is, the same as before.
    image->setAlpha(0.5);
    // Picture pixel (100, 50) lands on (400, 250), clear of the blue square; at half alpha it is
    // averaged with the red below.
    auto& faded = renderAt(1280, 800);
    const auto* mid = static_cast<const Uint8*>(s->pixels) + 50 * s->pitch + 100 * 4;
    EXPECT_TRUE(isColor(faded.pixel(400, 250), {Uint8((mid[0] + 255) / 2), Uint8(mid[1] / 2), Uint8(mid[2] / 2), 255}, 3));
    // Kept until here because the expected colours are read from it.
    SDL_FreeSurface(s);
}
