// A scrolling, clipped window onto a content group; no background and no scroll bar.
//
//   auto strip = display.newScrollView({.left = 0, .top = 300, .width = 1280, .height = 260,
//                                       .verticalScrollDisabled = true});
//   strip->insert(thumbnail);        // into the scrolled content
//
// A drag scrolls the content along the enabled directions; a tap passes through to the child
// under the finger. A touch that began on a child (the child's listener got "began") is taken
// over once the finger has moved past a small threshold along an enabled direction: the child
// then gets "cancelled" and the scroll view the rest of the touch. A child may also hand the
// touch over itself with takeFocus(). A locked view does not scroll.
#pragma once

#include <memory>
#include <string>

#include "platform/Group.h"

namespace platform {

class Stage;

struct ScrollViewOptions {
    double left = 0;   // top-left corner, in the parent's coordinates
    double top = 0;
    double width = 0;
    double height = 0;
    bool horizontalScrollDisabled = false;
    bool verticalScrollDisabled = false;
    bool locked = false;
    std::string maskFile; // full path of a picture whose alpha masks the view; empty: clip to the rectangle
};

class ScrollView : public Group {
public:
    static std::shared_ptr<ScrollView> make(Stage& stage, const ScrollViewOptions& options);

    // The scrolled content: children inserted here move with the scroll position.
    Group& content() { return *m_content; }
    const Group& content() const { return *m_content; }
    void insertContent(DisplayObjectPtr child) { m_content->insert(std::move(child)); }

    bool isLocked() const { return m_options.locked; }
    void setLocked(bool locked) { m_options.locked = locked; }
    const ScrollViewOptions& options() const { return m_options; }

    // Content offset: (0, 0) shows the content's top-left; scrolling right gives negative x.
    Point scrollPosition() const;
    void scrollTo(Point offset); // clamped to the content's extent

    // Hands the touch of the event to this view: later phases come here, the child gets "cancelled".
    void takeFocus(const TouchEvent& event);

    // Called by the stage for the phases of a touch this view owns.
    bool handleTouch(const TouchEvent& event);
    // Called by the stage when a touch begun on a descendant moves; true when the view took it.
    bool maybeTakeOver(const TouchEvent& event);

    // A drag or takeover moves the view once the finger has gone this far from where it began.
    static constexpr double kTakeoverDistance = 10;

    double width() const override { return m_options.width; }
    double height() const override { return m_options.height; }
    Point anchorOffset() const override;             // the anchor's point of the rectangle (top-left by default)
    Bounds localBounds() const override;             // the view's rectangle
    bool containsPoint(Point content) const override; // inside the rectangle

private:
    ScrollView(Stage& stage, const ScrollViewOptions& options);
    Stage& m_stage;
    ScrollViewOptions m_options;
    std::shared_ptr<Group> m_content;
    bool m_dragging = false;
    int m_dragTouch = 0;
    Point m_dragStart;   // finger position the drag is measured from
    Point m_scrollStart; // scroll position when the drag began
};

using ScrollViewPtr = std::shared_ptr<ScrollView>;

} // namespace platform
