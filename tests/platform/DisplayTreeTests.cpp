/*
 * Exercises the display tree through a fixture that gives each test a new display, stage and set
 * of fakes. Pictures are registered with the fake graphics first, since an image path that cannot
 * be loaded yields null. Groups order their children from back to front, so a higher index is
 * drawn nearer the viewer. Visible changes are detected through a revision counter shared by all
 * display objects, so tests compare it with an earlier reading, not a fixed number.
 */
#include <gtest/gtest.h>

#include "FakeGraphics.h"
#include "platform/Display.h"
#include "platform/Stage.h"

using namespace platform;

namespace {

class DisplayTree : public ::testing::Test {
protected:
    fakes::FakeGraphics graphics;
    fakes::FakeFiles files;
    Stage stage{{1280, 800}};
    // Declared last because members are built in declaration order: its three constructor
    // arguments must exist first, and they outlive it on destruction.
    Display display{graphics, files, stage};
};

} // namespace

TEST_F(DisplayTree, ResourceImageLoadsFromTheResourcesAtFullSize) {
    graphics.addPicture("/res/1280x800/ru/main/fon.jpg", 1280, 800);
    auto image = display.newImage("1280x800/ru/main/fon.jpg");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->path(), "/res/1280x800/ru/main/fon.jpg");
    EXPECT_DOUBLE_EQ(image->width(), 1280);
    EXPECT_DOUBLE_EQ(image->height(), 800);
}

TEST_F(DisplayTree, ImagePathsByDirectory) {
    graphics.addPicture("/docs/ep1.ru.thumbnail.png", 100, 60);
    graphics.addPicture("/elsewhere/a.png", 3, 4);
    EXPECT_TRUE(display.newImage("ep1.ru.thumbnail.png", BaseDir::Documents));
    // An absolute path overrides the base directory, so "/docs" is not prefixed here.
    auto absolute = display.newImage("/elsewhere/a.png", BaseDir::Documents);
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->path(), "/elsewhere/a.png");
}

TEST_F(DisplayTree, MissingImageIsNull) {
    EXPECT_EQ(display.newImage("nope.png"), nullptr);
    EXPECT_EQ(display.newImage(""), nullptr);
}

TEST_F(DisplayTree, TextIsMeasuredAndRemeasuredOnChange) {
    auto text = display.newText("Мульт", "", 20);
    EXPECT_DOUBLE_EQ(text->width(), 50); // five code points, not ten bytes
    EXPECT_DOUBLE_EQ(text->height(), 20);
    EXPECT_EQ(text->color().r, 255);
    EXPECT_EQ(text->color().b, 255);
    const auto before = DisplayObject::revision();
    text->setText("Мультики");
    // The fake measures half the font size per code point: 8 × 10 = 80, up from 5 × 10.
    EXPECT_DOUBLE_EQ(text->width(), 80);
    EXPECT_GT(DisplayObject::revision(), before);
}

TEST_F(DisplayTree, InsertMovesAnObjectBetweenGroups) {
    auto a = display.newGroup();
    auto b = display.newGroup();
    auto rect = display.newRect(10, 10);
    a->insert(rect);
    // An object has one parent at most, so inserting it here also takes it out of the first group.
    b->insert(rect);
    EXPECT_EQ(a->numChildren(), 0u);
    ASSERT_EQ(b->numChildren(), 1u);
    EXPECT_EQ(rect->parent(), b.get());
}

TEST_F(DisplayTree, InsertAtIndexCountsFromTheBack) {
    auto group = display.newGroup();
    auto front = display.newRect(1, 1);
    auto back = display.newRect(1, 1);
    auto beyond = display.newRect(1, 1);
    group->insert(front);
    group->insert(0, back);
    // An index past the end is clamped: with two children present, 99 becomes 2.
    group->insert(99, beyond);
    EXPECT_EQ(group->indexOf(*back), 0u);
    EXPECT_EQ(group->indexOf(*front), 1u);
    EXPECT_EQ(group->indexOf(*beyond), 2u);
}

TEST_F(DisplayTree, InsertingAnAncestorIsRefused) {
    auto outer = display.newGroup();
    auto inner = display.newGroup();
    outer->insert(inner);
    // Accepting this would create a cycle, so the call leaves both groups unchanged.
    inner->insert(outer);
    EXPECT_EQ(inner->numChildren(), 0u);
    EXPECT_EQ(outer->parent(), nullptr);
}

TEST_F(DisplayTree, RemoveSelfDetachesAndMarksTheSubtree) {
    auto screen = display.newGroup();
    auto panel = display.newGroup();
    auto button = display.newRect(10, 10);
    screen->insert(panel);
    panel->insert(button);
    std::weak_ptr<DisplayObject> weakPanel = panel;
    panel->removeSelf();
    // Drops the test's own reference; expiry then also shows that the surviving button does not
    // keep its parent alive.
    panel.reset();
    EXPECT_EQ(screen->numChildren(), 0u);
    EXPECT_TRUE(weakPanel.expired()); // the parent held the last reference
    EXPECT_TRUE(button->isRemoved());
}

TEST_F(DisplayTree, ToFrontBumpsTheRevisionOnlyWhenItMoves) {
    auto group = display.newGroup();
    auto a = display.newRect(1, 1);
    auto b = display.newRect(1, 1);
    group->insert(a);
    group->insert(b);
    auto before = DisplayObject::revision();
    // Already last in the group, so nothing moves and the revision stays put.
    b->toFront();
    EXPECT_EQ(DisplayObject::revision(), before);
    a->toFront();
    EXPECT_GT(DisplayObject::revision(), before);
    EXPECT_EQ(group->indexOf(*a), 1u);
}

TEST_F(DisplayTree, SettingTheSameValueIsNotAVisibleChange) {
    auto rect = display.newRect(1, 1);
    rect->setAlpha(0.5);
    const auto before = DisplayObject::revision();
    rect->setAlpha(0.5);
    // A new rectangle has no fill, so clearing it changes nothing.
    rect->setFill(std::nullopt);
    EXPECT_EQ(DisplayObject::revision(), before);
    rect->setFill(Color{1, 2, 3, 255});
    EXPECT_GT(DisplayObject::revision(), before);
}

TEST_F(DisplayTree, FindFrontmostSkipsHiddenAndPrefersTheFront) {
    auto back = display.newRect(1, 1);
    auto front = display.newRect(1, 1);
    auto hidden = display.newRect(1, 1);
    for (auto& r : {back, front, hidden}) {
        r->setName("button");
        stage.root().insert(r);
    }
    // Inserted last, this one would win the search if visibility were ignored.
    hidden->setVisible(false);
    EXPECT_EQ(stage.findFrontmost("button"), front);
    EXPECT_EQ(stage.findFrontmost("nothing"), nullptr);
}
