/*
 * Checks where objects land on the stage: anchors, nested groups with rotation and mirroring,
 * inherited alpha and the bounds of groups. Objects are built without a stage, and positions are
 * read back through worldBounds(), worldTransform() and containsPoint(). The y axis points down,
 * so a positive rotation turns clockwise. Expected values are worked out by hand; a tolerance is
 * used where a rotation is involved, and equality up to the last few bits elsewhere.
 */
#include <gtest/gtest.h>

#include "FakeGraphics.h"
#include "platform/Group.h"
#include "platform/Image.h"
#include "platform/Rect.h"

using namespace platform;

namespace {

// The tolerance takes up the rounding of sine and cosine, which do not give an exact 0 for a right
// angle in radians. A failure is reported at these lines and not at the caller's.
void expectPoint(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// The size comes from the fake bitmap, so the path need not name a real picture.
ImagePtr picture(int w, int h) { return Image::make(std::make_shared<fakes::FakeBitmap>(w, h), "/res/p.png"); }

} // namespace

TEST(Anchor, EachOfTheNinePointsLandsOnXY) {
    struct Case {
        Anchor anchor;
        Bounds world; // a 200 x 100 picture placed at (500, 300)
    };
    // The anchor's share of the size is taken off the position. Center gives 500 - 100 = 400 and
    // 300 - 50 = 250 for the top-left corner; BottomRight takes off the full 200 and 100, giving
    // (300, 200).
    const Case cases[] = {
        {Anchor::TopLeft, {500, 300, 700, 400}},      {Anchor::TopCenter, {400, 300, 600, 400}},
        {Anchor::TopRight, {300, 300, 500, 400}},     {Anchor::CenterLeft, {500, 250, 700, 350}},
        {Anchor::Center, {400, 250, 600, 350}},       {Anchor::CenterRight, {300, 250, 500, 350}},
        {Anchor::BottomLeft, {500, 200, 700, 300}},   {Anchor::BottomCenter, {400, 200, 600, 300}},
        {Anchor::BottomRight, {300, 200, 500, 300}},
    };
    for (const Case& c : cases) {
        auto image = picture(200, 100);
        image->setAnchor(c.anchor);
        image->setPosition(500, 300);
        const Bounds b = image->worldBounds();
        EXPECT_DOUBLE_EQ(b.xMin, c.world.xMin) << static_cast<int>(c.anchor);
        EXPECT_DOUBLE_EQ(b.yMin, c.world.yMin) << static_cast<int>(c.anchor);
        EXPECT_DOUBLE_EQ(b.xMax, c.world.xMax) << static_cast<int>(c.anchor);
        EXPECT_DOUBLE_EQ(b.yMax, c.world.yMax) << static_cast<int>(c.anchor);
    }
}

TEST(Anchor, IsTheCentreOfRotationAndScale) {
    auto image = picture(200, 100);
    image->setAnchor(Anchor::TopLeft);
    image->setPosition(10, 20);
    image->setRotation(90);
    // The top-left corner stays put; the picture swings clockwise below it.
    const Bounds b = image->worldBounds();
    // A clockwise quarter turn takes (x, y) to (-y, x), so the far corner (200, 100) goes to
    // (-100, 200). Adding the position (10, 20) gives x from -90 to 10 and y from 20 to 220.
    EXPECT_NEAR(b.xMin, -90, 1e-9);
    EXPECT_NEAR(b.xMax, 10, 1e-9);
    EXPECT_NEAR(b.yMin, 20, 1e-9);
    EXPECT_NEAR(b.yMax, 220, 1e-9);
}

TEST(Transform, RotatedMirroredGroupInsideSlidGroupMapsPoints) {
    auto slide = Group::make();
    slide->setPosition(1000, 0); // slid in from the right
    auto turned = Group::make();
    turned->setPosition(100, 50);
    turned->setRotation(90);
    // Scaling is applied before rotation, whatever the order of the setters. Rotating first would
    // take the dot to (0, 30), which the mirror leaves alone, and it would end at y 80 instead of
    // 20.
    turned->setXScale(-1);
    slide->insert(turned);
    auto dot = Rect::make(10, 10);
    dot->setPosition(30, 0);
    turned->insert(dot);

    // Mirror (30, 0) -> (-30, 0); rotate 90 degrees clockwise -> (0, -30); then the two offsets.
    expectPoint(dot->worldTransform().apply({0, 0}), {1100, 20});
    const Bounds b = dot->worldBounds();
    EXPECT_NEAR(b.xMin, 1095, 1e-9);
    EXPECT_NEAR(b.xMax, 1105, 1e-9);
    EXPECT_NEAR(b.yMin, 15, 1e-9);
    EXPECT_NEAR(b.yMax, 25, 1e-9);
    EXPECT_TRUE(dot->containsPoint({1100, 20}));
    // This is where the dot would be if the positions were just added up, 1000 + 100 + 30 and 50,
    // with rotation and mirror ignored.
    EXPECT_FALSE(dot->containsPoint({1130, 50}));

    // Moving the outer group carries everything inside.
    slide->setX(0);
    // The transform was already read once with the group at 1000, so a result kept from then would
    // show up here.
    expectPoint(dot->worldTransform().apply({0, 0}), {100, 20});
}

// The child's offset of (5, 7) adds to the group's position. The group's size is that of its
// children's bounds, 40 x 20, and does not count the gap between the origin and the child.
TEST(Transform, GroupWithoutAnchorHasItsOriginAtXY) {
    auto group = Group::make();
    auto rect = Rect::make(40, 20);
    rect->setAnchor(Anchor::TopLeft);
    rect->setPosition(5, 7);
    group->insert(rect);
    group->setPosition(100, 100);
    EXPECT_DOUBLE_EQ(rect->worldBounds().xMin, 105);
    EXPECT_DOUBLE_EQ(rect->worldBounds().yMin, 107);
    EXPECT_DOUBLE_EQ(group->width(), 40);
    EXPECT_DOUBLE_EQ(group->height(), 20);
}

// With an anchor, the children's bounds are what gets placed, so the child's own offset of (5, 7)
// drops out. Top-left puts the corner at 100; the centre puts it at 100 - 20 = 80 and 100 - 10 =
// 90.
TEST(Transform, AnchoredGroupPlacesThatPointOfItsChildrensBounds) {
    auto group = Group::make();
    auto rect = Rect::make(40, 20);
    rect->setAnchor(Anchor::TopLeft);
    rect->setPosition(5, 7);
    group->insert(rect);
    group->setAnchor(Anchor::TopLeft);
    group->setPosition(100, 100);
    EXPECT_DOUBLE_EQ(group->worldBounds().xMin, 100);
    EXPECT_DOUBLE_EQ(group->worldBounds().yMin, 100);

    group->setAnchor(Anchor::Center);
    EXPECT_DOUBLE_EQ(group->worldBounds().xMin, 80);
    EXPECT_DOUBLE_EQ(group->worldBounds().yMin, 90);

    group->clearAnchor();
    // Without the anchor the origin counts again and the child's offset is back: 100 + 5.
    EXPECT_DOUBLE_EQ(group->worldBounds().xMin, 105);
}

// A scale of 0 flattens the rectangle to a line, and its transform has no inverse to map the point
// back with. The answer must be false even at the rectangle's own position.
TEST(Transform, ZeroScaleContainsNothing) {
    auto rect = Rect::make(40, 20);
    rect->setScale(0, 1);
    EXPECT_FALSE(rect->containsPoint({0, 0}));
}

// The alphas multiply to 0.5 * 1 * 0.5, the inner group being left fully opaque. Hiding that
// middle group gives 0 although the rectangle itself is still visible.
TEST(Transform, EffectiveAlphaMultipliesAncestorsAndHiddenGivesZero) {
    auto outer = Group::make();
    auto inner = Group::make();
    auto rect = Rect::make(1, 1);
    outer->insert(inner);
    inner->insert(rect);
    outer->setAlpha(0.5);
    rect->setAlpha(0.5);
    EXPECT_DOUBLE_EQ(rect->effectiveAlpha(), 0.25);
    inner->setVisible(false);
    EXPECT_DOUBLE_EQ(rect->effectiveAlpha(), 0);
}

// A hidden child is no part of its group's size or anchor; a transparent one still is (touch
// zones rest at alpha 0.01 and must keep their place).
TEST(GroupBounds, AHiddenChildIsLeftOutOfTheSizeAndTheAnchor) {
    struct Case {
        const char* name;
        bool hidden;
        double alpha;
        Bounds world; // of the group, anchored at its centre at (0, 0)
    };
    // The near child covers (0, 0) to (100, 50) and the far one (400, 200) to (500, 250). Together
    // they span 500 x 250, so a centred anchor gives -250 to 250 and -125 to 125; the near one
    // alone gives -50 to 50 and -25 to 25.
    const Case cases[] = {
        {"far child hidden", true, 1, {-50, -25, 50, 25}},
        {"far child transparent", false, 0, {-250, -125, 250, 125}},
        {"far child shown", false, 1, {-250, -125, 250, 125}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto group = Group::make();
        auto near = Rect::make(100, 50);
        near->setAnchor(Anchor::TopLeft);
        auto far = Rect::make(100, 50);
        far->setAnchor(Anchor::TopLeft);
        far->setPosition(400, 200);
        far->setVisible(!c.hidden);
        far->setAlpha(c.alpha);
        group->insert(near);
        group->insert(far);
        group->setAnchor(Anchor::Center);
        group->setPosition(0, 0);
        EXPECT_DOUBLE_EQ(group->width(), c.world.width());
        EXPECT_DOUBLE_EQ(group->height(), c.world.height());
        const Bounds b = group->worldBounds();
        EXPECT_DOUBLE_EQ(b.xMin, c.world.xMin);
        EXPECT_DOUBLE_EQ(b.yMin, c.world.yMin);
        EXPECT_DOUBLE_EQ(b.xMax, c.world.xMax);
        EXPECT_DOUBLE_EQ(b.yMax, c.world.yMax);
        // The near child sits where the anchor puts it.
        const Bounds n = near->worldBounds();
        // The near child starts at the top-left corner of the bounds in every case, so it shares
        // the group's minimum. Hiding the far child therefore shifts it from (-250, -125) to (-50,
        // -25).
        EXPECT_DOUBLE_EQ(n.xMin, c.world.xMin);
        EXPECT_DOUBLE_EQ(n.yMin, c.world.yMin);
    }
}
