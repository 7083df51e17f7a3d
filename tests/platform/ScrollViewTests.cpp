/*
 * Drives a scroll view through its stage with synthetic drags and checks who ends up with the
 * touch, the child under the finger or the view. The fixture's makeStrip() builds the view and ten
 * thumbnails whose listeners log into calls, and drag() sends a full touch from "began" to
 * "ended". A touch first belongs to the thumbnail; once the view takes it over, the thumbnail
 * hears "cancelled" and the content moves instead. Scroll positions are offsets of the content, so
 * they run from zero down to negative values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Rect.h"
#include "platform/ScrollView.h"
#include "platform/Stage.h"

using namespace platform;

namespace {

// A horizontal strip at (100, 300), 400 x 200, holding ten 100-wide thumbnails side by side.
class ScrollViewTest : public ::testing::Test {
protected:
    Stage stage{{1280, 800}};
    ScrollViewPtr strip;
    std::vector<RectPtr> thumbs;
    std::vector<std::string> calls;

    void SetUp() override { makeStrip({.left = 100, .top = 300, .width = 400, .height = 200, .verticalScrollDisabled = true}); }

    // May be called again to swap the strip for another shape. The old one must leave the stage
    // first, or its thumbnails would still be there to be hit, and thumbs is emptied so that its
    // indices match the new strip.
    void makeStrip(const ScrollViewOptions& options) {
        if (strip) strip->removeSelf();
        thumbs.clear();
        strip = ScrollView::make(stage, options);
        stage.root().insert(strip);
        for (int i = 0; i < 10; ++i) {
            auto thumb = Rect::make(100, 100);
            thumb->setAnchor(Anchor::TopLeft);
            thumb->setPosition(i * 100, 0);
            const std::string name = "thumb" + std::to_string(i);
            thumb->setTouchListener([this, name](const TouchEvent& e) {
                // Indexed by the numeric value of the phase, so the names must stay in the order
                // of the TouchPhase enumerators.
                static const char* names[] = {"began", "moved", "ended", "cancelled"};
                calls.push_back(name + ":" + names[static_cast<int>(e.phase)]);
                return true;
            });
            strip->insert(thumb);
            thumbs.push_back(thumb);
        }
    }

    // Moves in equal steps, the last one landing on the end point: from x 350 to 150 in five steps
    // gives 310, 270, 230, 190 and 150. "ended" thus adds no movement of its own. With zero steps
    // no "moved" would be sent at all.
    void drag(Point from, Point to, int steps = 5) {
        stage.dispatchTouch(TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i)
            stage.dispatchTouch(TouchPhase::Moved, {from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
        stage.dispatchTouch(TouchPhase::Ended, to);
    }
};

} // namespace

// The thumbnail's parent is the inner content, not the view, so its position is relative to the
// content: (0, 0) there shows at the view's corner (100, 300).
TEST_F(ScrollViewTest, InsertGoesIntoTheScrolledContent) {
    EXPECT_EQ(thumbs[0]->parent(), &strip->content());
    EXPECT_DOUBLE_EQ(thumbs[0]->worldBounds().xMin, 100);
    EXPECT_DOUBLE_EQ(thumbs[0]->worldBounds().yMin, 300);
}

TEST_F(ScrollViewTest, TapPassesThroughToTheChild) {
    stage.dispatchTouch(TouchPhase::Began, {150, 350});
    stage.dispatchTouch(TouchPhase::Moved, {155, 352}); // a finger's wobble, under the threshold
    stage.dispatchTouch(TouchPhase::Ended, {155, 352});
    EXPECT_EQ(calls, (std::vector<std::string>{"thumb0:began", "thumb0:moved", "thumb0:ended"}));
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, 0);
}

TEST_F(ScrollViewTest, DragPastTheThresholdCancelsTheChildAndScrolls) {
    // Stage x 350 is content x 250, inside the third thumbnail (200 to 300). The scroll is 150 -
    // 350 = -200, measured from "began" and not from where the threshold was crossed, which brings
    // that thumbnail from stage x 300 to 100.
    drag({350, 350}, {150, 350});
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front(), "thumb2:began");
    EXPECT_EQ(calls.back(), "thumb2:cancelled");
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "thumb2:ended"), 0);
    // The content follows the finger from where the touch began.
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, -200);
    EXPECT_DOUBLE_EQ(thumbs[2]->worldBounds().xMin, 100);
}

// The finger travels 100 down, well past a wobble, but this strip has vertical scrolling disabled,
// so the thumbnail keeps the touch to the end.
TEST_F(ScrollViewTest, DragAlongADisabledDirectionStaysWithTheChild) {
    drag({150, 350}, {150, 450});
    EXPECT_EQ(calls.back(), "thumb0:ended");
    EXPECT_DOUBLE_EQ(strip->scrollPosition().y, 0);
}

// The first drag asks for -1450 and is held at 400 - 1000 = -600. The second asks for 1250 the
// other way, which would give 650, and is held at 0.
TEST_F(ScrollViewTest, ScrollingStopsAtTheContentsEnds) {
    drag({450, 350}, {-1000, 350}, 10);
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, -600); // 1000 of content in a 400 view
    drag({150, 350}, {1400, 350}, 10);
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, 0);
}

// Three thumbnails remain, 300 of content in a view of 400, so the range of scrolling is empty and
// even a direct scrollTo() must stay at 0.
TEST_F(ScrollViewTest, ContentSmallerThanTheViewDoesNotScroll) {
    for (std::size_t i = 3; i < thumbs.size(); ++i) thumbs[i]->removeSelf();
    strip->scrollTo({-200, 0});
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, 0);
}

TEST_F(ScrollViewTest, LockedViewDoesNotScrollAndLeavesTheTouchToTheChild) {
    strip->setLocked(true);
    drag({350, 350}, {150, 350});
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, 0);
    EXPECT_EQ(calls.back(), "thumb2:ended");
}

TEST_F(ScrollViewTest, ChildrenOutsideTheRectangleAreNotHit) {
    // thumb5 sits at content x 500, beyond the view's right edge at 500 + 100.
    EXPECT_TRUE(stage.hitTest({650, 350}).empty());
    strip->scrollTo({-300, 0});
    // With the content moved by -300, stage x 450 is content x 450 - 100 + 300 = 650, which is
    // inside thumb6 (600 to 700).
    const auto hits = stage.hitTest({450, 350});
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front(), thumbs[6]);
}

TEST_F(ScrollViewTest, EmptyAreaOfTheViewDragsIt) {
    // With their listeners gone, the thumbnails leave the touch unclaimed and the view takes it
    // from the start.
    for (auto& t : thumbs) t->setTouchListener({});
    drag({450, 350}, {350, 350});
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, -100);
}

TEST_F(ScrollViewTest, ChildCanHandTheTouchOverItself) {
    thumbs[0]->setTouchListener([this](const TouchEvent& e) {
        calls.push_back(std::string("thumb0:") + (e.phase == TouchPhase::Cancelled ? "cancelled" : "other"));
        // Logged before the call, so the entry for this move comes ahead of "cancelled" even when
        // the cancelling happens inside takeFocus().
        if (e.phase == TouchPhase::Moved) strip->takeFocus(e);
        return true;
    });
    stage.dispatchTouch(TouchPhase::Began, {150, 350});
    stage.dispatchTouch(TouchPhase::Moved, {148, 350}); // under the threshold, handed over anyway
    stage.dispatchTouch(TouchPhase::Moved, {120, 350});
    stage.dispatchTouch(TouchPhase::Ended, {120, 350});
    EXPECT_EQ(calls, (std::vector<std::string>{"thumb0:other", "thumb0:other", "thumb0:cancelled"}));
    // 120 - 150: the distance counts from "began" at 150, not from the handover at 148, which
    // would give -28.
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, -30);
}

TEST_F(ScrollViewTest, VerticalViewScrollsDown) {
    makeStrip({.left = 0, .top = 0, .width = 100, .height = 100, .horizontalScrollDisabled = true});
    // makeStrip() lays the thumbnails out in a row; stacked in a column they give 1000 of content
    // height in a view of 100, so a drag of -80 stays inside the range.
    for (std::size_t i = 0; i < thumbs.size(); ++i) thumbs[i]->setPosition(0, static_cast<double>(i) * 100);
    drag({50, 90}, {50, 10});
    EXPECT_DOUBLE_EQ(strip->scrollPosition().y, -80);
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, 0);
}

TEST_F(ScrollViewTest, CrossDragOnAStripIsTakenByTheOuterVerticalView) {
    // The strip inside a page that scrolls vertically: a vertical drag on a thumbnail moves the page.
    auto page = ScrollView::make(stage, {.left = 0, .top = 0, .width = 1280, .height = 800, .horizontalScrollDisabled = true});
    stage.root().insert(page);
    // The strip moves from the root into the page and keeps its place, because the page's corner
    // is at (0, 0).
    page->insert(strip);
    auto tall = Rect::make(10, 2000);
    tall->setAnchor(Anchor::TopLeft);
    // Gives the page something to scroll: the strip alone ends at y 500 and would fit into the 800
    // view. At 10 wide it stays clear of the touch at x 150.
    page->insert(0, tall);
    drag({150, 350}, {150, 250});
    EXPECT_EQ(calls.back(), "thumb0:cancelled");
    EXPECT_DOUBLE_EQ(page->scrollPosition().y, -100);
    EXPECT_DOUBLE_EQ(strip->scrollPosition().x, 0);
}
