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
