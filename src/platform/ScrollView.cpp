/*
 * A window of fixed size that scrolls by moving one inner group, whose position is the scroll
 * position. A drag starts either with a "began" delivered to the view or with a takeover from a
 * child, and both record the same start points. Each later move computes its target from those
 * points and passes it through scrollTo(), which keeps the content within its limits.
 */
#include "platform/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/Stage.h"

namespace platform {

std::shared_ptr<ScrollView> ScrollView::make(Stage& stage, const ScrollViewOptions& options) {
    return std::shared_ptr<ScrollView>(new ScrollView(stage, options));
}

ScrollView::ScrollView(Stage& stage, const ScrollViewOptions& options)
    : Group(ObjectKind::ScrollView), m_stage(stage), m_options(options), m_content(Group::make()) {
    // The options place the top-left corner, so that is the view's anchor.
    setAnchor(Anchor::TopLeft);
    setPosition(options.left, options.top);
    insertChild(0, m_content);
}

Point ScrollView::scrollPosition() const { return {m_content->x(), m_content->y()}; }

void ScrollView::scrollTo(Point offset) {
    // The content starts at its own origin; it can move left or up until its far edge meets the view's.
    const Bounds extent = m_content->childrenBounds();
    // With a view 1280 wide and content reaching 2000, minX is -720, so an offset of -900 stops
    // there. Content 800 wide would give 480; the outer min turns that into 0, which pins short
    // content and keeps the lower bound of clamp from exceeding the upper.
    const double minX = std::min(0.0, m_options.width - std::max(0.0, extent.xMax));
    const double minY = std::min(0.0, m_options.height - std::max(0.0, extent.yMax));
    m_content->setPosition(std::clamp(offset.x, minX, 0.0), std::clamp(offset.y, minY, 0.0));
}

void ScrollView::takeFocus(const TouchEvent& event) {
    auto self = std::static_pointer_cast<ScrollView>(shared_from_this());
    // Read before setFocus() replaces it, or the old owner could not be told that it lost the
    // touch.
    const DisplayObjectPtr previous = m_stage.focus(event.id);
    m_stage.setFocus(self, event.id);
    // Measured from where the touch began, so the content catches up with the finger.
    m_dragging = true;
    m_dragTouch = event.id;
    m_dragStart = event.start;
    m_scrollStart = scrollPosition();
    if (previous && previous != self) {
        TouchEvent cancelled = event;
        cancelled.phase = TouchPhase::Cancelled;
        Stage::deliver(previous, cancelled);
    }
}

bool ScrollView::handleTouch(const TouchEvent& event) {
    switch (event.phase) {
    case TouchPhase::Began:
        m_dragging = true;
        m_dragTouch = event.id;
        m_dragStart = event.point;
        m_scrollStart = scrollPosition();
        return true;
    case TouchPhase::Moved: {
        if (!m_dragging || event.id != m_dragTouch) return false;
        // A locked view still consumes the move, so it does not fall through to objects behind.
        if (m_options.locked) return true;
        // Working from the drag's start rather than the last move means that clamped distance
        // never adds up: the content leaves its edge only when the finger comes back.
        Point target = m_scrollStart;
        if (!m_options.horizontalScrollDisabled) target.x += event.point.x - m_dragStart.x;
        if (!m_options.verticalScrollDisabled) target.y += event.point.y - m_dragStart.y;
        scrollTo(target);
        return true;
    }
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
        if (!m_dragging || event.id != m_dragTouch) return false;
        m_dragging = false;
        return true;
    }
    return false;
}

bool ScrollView::maybeTakeOver(const TouchEvent& event) {
    if (m_options.locked) return false;
    // The comparison is strict: 10 units of travel leave the touch with the child, 11 take it.
    const bool horizontal = !m_options.horizontalScrollDisabled && std::abs(event.point.x - event.start.x) > kTakeoverDistance;
    const bool vertical = !m_options.verticalScrollDisabled && std::abs(event.point.y - event.start.y) > kTakeoverDistance;
    if (!horizontal && !vertical) return false;
    takeFocus(event);
    return true;
}

Point ScrollView::anchorOffset() const {
    const Point f = anchorFraction(anchor());
    return {f.x * m_options.width, f.y * m_options.height};
}

Bounds ScrollView::localBounds() const { return {0, 0, m_options.width, m_options.height}; }

bool ScrollView::containsPoint(Point content) const {
    const Affine m = worldTransform();
    // A view scaled to nothing has no inverse transform, so no point can hit it.
    if (m.determinant() == 0) return false;
    return localBounds().contains(m.inverse().apply(content));
}

} // namespace platform
