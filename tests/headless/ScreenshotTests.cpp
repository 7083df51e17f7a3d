// Screenshots are real renders at the screen's pixel size, and the tree dump says what is where.
#include <filesystem>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/headless/HeadlessBackend.h"

using namespace platform;
using platform::headless::HeadlessBackend;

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
