// Screenshots are real renders at the screen's pixel size, and the tree dump says what is where.
// The pictures are read back from the PNG files written, as anyone looking at them would see
// them: a picture's transparent parts show what lies under it, and text on a screen larger
// than the content is drawn at the screen's size, as sharp as text drawn that large.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/headless/HeadlessBackend.h"

using namespace platform;
using platform::headless::HeadlessBackend;

namespace {

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The screenshot as written to its file, in RGBA.
Surface screenshotOf(HeadlessBackend& backend, const std::string& name) {
    const std::string path = backend.files().path(name, BaseDir::Temporary);
    if (!backend.screenshot(path)) return nullptr;
    Surface loaded(IMG_Load(path.c_str()));
    if (!loaded) return nullptr;
    return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

Color pixelOf(const Surface& s, int x, int y) {
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult near(Color got, Color want, int tolerance) {
    const auto close = [&](int a, int b) { return std::abs(a - b) <= tolerance; };
    if (close(got.r, want.r) && close(got.g, want.g) && close(got.b, want.b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                         << "), want (" << int(want.r) << ", " << int(want.g) << ", " << int(want.b) << ")";
}

} // namespace

TEST(Screenshot, WritesAPngOfTheScreenWithTheContentLetterboxed) {
    HeadlessBackend backend({.contentSize = {1280, 800}, .screenWidth = 1280, .screenHeight = 720});
    auto back = backend.display().newRect(1280, 800);
    back->setAnchor(Anchor::TopLeft);
    back->setFill(Color{0, 0, 255, 255});
    backend.stage().root().insert(back);

    const std::string path = backend.files().path("shot.png", BaseDir::Temporary);
    ASSERT_TRUE(backend.screenshot(path));
    SDL_Surface* shot = IMG_Load(path.c_str());
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 1280);
    EXPECT_EQ(shot->h, 720);
    SDL_FreeSurface(shot);

    const auto& screen = backend.render();
    EXPECT_EQ(screen.pixel(20, 360)->b, 0) << "bar";
    EXPECT_EQ(screen.pixel(640, 360)->b, 255) << "content";
}

TEST(TreeDump, ListsEveryObjectWithItsWorldBounds) {
    HeadlessBackend backend;
    auto group = backend.display().newGroup();
    group->setPosition(100, 50);
    auto lamp = backend.display().newRect(20, 10);
    lamp->setName("lamp1");
    lamp->setAnchor(Anchor::TopLeft);
    lamp->setAlpha(0.01);
    group->insert(lamp);
    auto label = backend.display().newText("Мультики", "", 20);
    label->setName("label");
    group->insert(label);
    backend.stage().root().insert(group);

    const auto tree = backend.dumpTree();
    ASSERT_TRUE(tree.is_array());
    const nlohmann::json* found = nullptr;
    for (const auto& entry : tree)
        if (entry["name"] == "lamp1") found = &entry;
    ASSERT_NE(found, nullptr);
    EXPECT_EQ((*found)["kind"], "rect");
    EXPECT_EQ((*found)["depth"], 2);
    EXPECT_DOUBLE_EQ((*found)["bounds"]["xMin"].get<double>(), 100);
    EXPECT_DOUBLE_EQ((*found)["bounds"]["yMax"].get<double>(), 60);
    EXPECT_DOUBLE_EQ((*found)["alpha"].get<double>(), 0.01);
    EXPECT_EQ((*found)["visible"], true);
    bool textListed = false;
    for (const auto& entry : tree)
        if (entry["name"] == "label") textListed = entry["text"] == "Мультики";
    EXPECT_TRUE(textListed);
}

namespace {

const nlohmann::json* named(const nlohmann::json& tree, const std::string& name) {
    for (const auto& entry : tree)
        if (entry["name"] == name) return &entry;
    return nullptr;
}

} // namespace

TEST(TreeDump, MarksWhatTakesTouchesWhereItTakesThemAndTheAdsOverTheTree) {
    HeadlessBackend backend;
    auto& display = backend.display();
    const auto area = [&](const std::string& name, double x, double y, double w, double h) {
        auto r = display.newRect(w, h);
        r->setName(name);
        r->setAnchor(Anchor::TopLeft);
        r->setPosition(x, y);
        r->setTouchListener([](const TouchEvent&) { return true; });
        return r;
    };
    auto& root = backend.stage().root();
    root.insert(area("lamp", 10, 10, 20, 20));
    auto faded = area("faded", 40, 10, 20, 20);
    faded->setAlpha(0);
    root.insert(faded);
    auto hiddenGroup = display.newGroup();
    hiddenGroup->setVisible(false);
    hiddenGroup->insert(area("under_hidden", 70, 10, 20, 20));
    root.insert(hiddenGroup);
    auto lone = display.newRect(20, 20);
    lone->setName("no_listener");
    root.insert(lone);
    auto strip = display.newScrollView({.left = 100, .top = 100, .width = 200, .height = 100});
    strip->setName("strip");
    strip->insert(area("tile", 150, 20, 100, 50)); // reaches past the strip's right edge
    root.insert(strip);
    auto turned = area("turned", 400, 400, 100, 20);
    turned->setRotation(90);
    root.insert(turned);
    backend.ads().show("banner", 960, 750, AdAudience::ChildDirected);

    const auto tree = backend.dumpTree();
    struct Case {
        const char* name;
        bool touches;
    };
    for (const Case c : {Case{"lamp", true}, {"faded", false}, {"under_hidden", false}, {"no_listener", false},
                         {"strip", true}, {"tile", true}, {"ads.banner", true}}) {
        const auto* e = named(tree, c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ((*e)["touches"], c.touches) << c.name;
        EXPECT_EQ(e->contains("touchBounds"), c.touches) << c.name;
    }
    // The tile takes touches only inside its strip.
    const auto& tile = (*named(tree, "tile"))["touchBounds"];
    EXPECT_DOUBLE_EQ(tile["xMin"].get<double>(), 250);
    EXPECT_DOUBLE_EQ(tile["xMax"].get<double>(), 300);
    // A turned box's corners as drawn: the 100 x 20 rectangle now stands 20 wide and 100 high.
    const auto& quad = (*named(tree, "turned"))["quad"];
    ASSERT_EQ(quad.size(), 4u);
    double xMin = 1e9, xMax = -1e9, yMin = 1e9, yMax = -1e9;
    for (const auto& p : quad) {
        xMin = std::min(xMin, p[0].get<double>());
        xMax = std::max(xMax, p[0].get<double>());
        yMin = std::min(yMin, p[1].get<double>());
        yMax = std::max(yMax, p[1].get<double>());
    }
    EXPECT_NEAR(xMax - xMin, 20, 1e-9);
    EXPECT_NEAR(yMax - yMin, 100, 1e-9);
    // The banner comes last, in front of everything, at the standard size.
    EXPECT_EQ(tree.back()["name"], "ads.banner");
    EXPECT_EQ(tree.back()["kind"], "ad");
    EXPECT_DOUBLE_EQ(tree.back()["bounds"]["xMax"].get<double>(), 1280);
    EXPECT_DOUBLE_EQ(tree.back()["bounds"]["yMax"].get<double>(), 800);
}

// A sprite as the art has them: an opaque red middle, a half-transparent red ring around it and
// a margin of red at alpha 0, over a blue backdrop. Drawn as if opaque, the margin would be a
// red box; drawn right, it is the backdrop's blue, at every scale of the screen.
TEST(Screenshot, APictureShowsWhatLiesUnderItsTransparentParts) {
    struct Case {
        int screenWidth, screenHeight; // the 1280 x 800 content on it, scaled
    };
    for (const Case c : {Case{1280, 800}, Case{2560, 1600}, Case{854, 534}}) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
        HeadlessBackend backend({.contentSize = {1280, 800}, .screenWidth = c.screenWidth, .screenHeight = c.screenHeight});
        Surface sprite(SDL_CreateRGBSurfaceWithFormat(0, 120, 120, 32, SDL_PIXELFORMAT_RGBA32));
        ASSERT_TRUE(sprite);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 120; ++x) {
                const int edge = std::min({x, y, 119 - x, 119 - y});
                const Uint8 alpha = edge < 30 ? 0 : edge < 45 ? 128 : 255;
                auto* p = static_cast<Uint8*>(sprite->pixels) + y * sprite->pitch + x * 4;
                p[0] = 255, p[1] = 0, p[2] = 0, p[3] = alpha;
            }
        const std::string file = backend.files().path("sprite.png", BaseDir::Documents);
        ASSERT_EQ(IMG_SavePNG(sprite.get(), file.c_str()), 0);

        auto back = backend.display().newRect(1280, 800);
        back->setAnchor(Anchor::TopLeft);
        back->setFill(Color{0, 0, 255, 255});
        backend.stage().root().insert(back);
        auto image = backend.display().newImage("sprite.png", BaseDir::Documents);
        ASSERT_TRUE(image);
        image->setAnchor(Anchor::TopLeft);
        image->setPosition(400, 300);
        backend.stage().root().insert(image);

        const Surface shot = screenshotOf(backend, "alpha.png");
        ASSERT_TRUE(shot);
        const double scale = double(c.screenWidth) / 1280;
        // A content point of the sprite (offset from its corner) in the screenshot's pixels.
        const auto at = [&](double dx, double dy) {
            return pixelOf(shot, int(std::lround((400 + dx) * scale)), int(std::lround((300 + dy) * scale)));
        };
        EXPECT_TRUE(near(at(10, 10), {0, 0, 255, 255}, 4)) << "the transparent margin";
        EXPECT_TRUE(near(at(60, 12), {0, 0, 255, 255}, 4)) << "the transparent margin";
        EXPECT_TRUE(near(at(37, 60), {128, 0, 127, 255}, 8)) << "the half-transparent ring";
        EXPECT_TRUE(near(at(60, 60), {255, 0, 0, 255}, 4)) << "the opaque middle";
    }
}

// Text on a screen twice the content's size is drawn from a font twice as large, so it matches
// the same text drawn at twice the size on a screen the size of its content. Text drawn at the
// content's size and stretched would have blurred edges two pixels wide.
TEST(Screenshot, TextOnALargerScreenIsDrawnAtTheScreensSize) {
    const auto drawn = [](int contentScale, int screenScale, const char* name) -> Surface {
        HeadlessBackend backend({.contentSize = {640.0 * contentScale, 400.0 * contentScale},
                                 .screenWidth = 640 * screenScale, .screenHeight = 400 * screenScale});
        auto back = backend.display().newRect(640.0 * contentScale, 400.0 * contentScale);
        back->setAnchor(Anchor::TopLeft);
        back->setFill(Color{255, 255, 255, 255});
        backend.stage().root().insert(back);
        auto text = backend.display().newText("Мультики и ёжик", "Rotonda Bold", 24.0 * contentScale);
        text->setColor({0, 0, 0, 255});
        text->setAnchor(Anchor::TopLeft);
        text->setPosition(40.0 * contentScale, 40.0 * contentScale);
        backend.stage().root().insert(text);
        return screenshotOf(backend, name);
    };
    const Surface scaled = drawn(1, 2, "scaled.png");    // 24 px text, content 640 x 400 on 1280 x 800
    const Surface reference = drawn(2, 2, "large.png"); // 48 px text, content 1280 x 800 on 1280 x 800
    ASSERT_TRUE(scaled && reference);
    // Over the text's area: how far the two differ, and how many pixels are neither paper nor ink.
    long difference = 0, pixels = 0, greyScaled = 0, greyReference = 0;
    const auto grey = [](Color c) { return c.r > 40 && c.r < 215; };
    for (int y = 70; y < 160; ++y)
        for (int x = 70; x < 700; ++x) {
            const Color a = pixelOf(scaled, x, y), b = pixelOf(reference, x, y);
            difference += std::abs(int(a.r) - int(b.r));
            ++pixels;
            greyScaled += grey(a);
            greyReference += grey(b);
        }
    ASSERT_GT(greyReference, 100) << "no text drawn";
    EXPECT_LT(double(difference) / pixels, 5.0) << "the text differs from the same text drawn large";
    EXPECT_LT(greyScaled, greyReference * 13 / 10) << "the text's edges are blurred";
}
