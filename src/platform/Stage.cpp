/*
 * Routes touches through the display tree and finds objects by name. A "began" is offered to the
 * candidates front to back, and the one that consumes it becomes the touch's focus unless a
 * listener chose one itself. Later phases go straight to the focus, or through a new hit test when
 * it is gone, and a scroll view around it may take over on a move. The records in m_touches hold
 * weak references, so a touch alone keeps no object alive.
 */
#include "platform/Stage.h"

#include "platform/ScrollView.h"

namespace platform {

namespace {

// Front to back: a group's children (last first) before the group itself.
void collectCandidates(const DisplayObjectPtr& object, Point point, std::vector<DisplayObjectPtr>& out) {
    // Returning here drops the whole subtree, so a hidden or fully transparent group also hides
    // its children from touches.
    if (!object || object->isRemoved() || !object->isVisible() || object->alpha() <= 0 || !object->isHitTestable())
        return;
    const bool isView = object->kind() == ObjectKind::ScrollView;
    if (isView && !object->containsPoint(point)) return; // the view clips what it shows, and what it lets be touched
    if (object->isGroup()) {
        const auto& children = static_cast<const Group&>(*object).children();
        for (std::size_t i = children.size(); i-- > 0;) collectCandidates(children[i], point, out);
    }
    if ((object->hasTouchListener() || isView) && object->containsPoint(point)) out.push_back(object);
}

// Unlike hit testing, this ignores alpha and touch listeners, and a matching child wins over its
// group.
DisplayObjectPtr findNamed(const DisplayObjectPtr& object, const std::string& name) {
    if (!object || object->isRemoved() || !object->isVisible()) return nullptr;
    if (object->isGroup()) {
        const auto& children = static_cast<const Group&>(*object).children();
        for (std::size_t i = children.size(); i-- > 0;)
            if (auto found = findNamed(children[i], name)) return found;
    }
    return object->name() == name ? object : nullptr;
}

bool usable(const DisplayObjectPtr& object) { return object && !object->isRemoved(); }

} // namespace

Stage::Stage(Size contentSize) : m_root(Group::make()), m_contentSize(contentSize) {}

bool Stage::deliver(const DisplayObjectPtr& object, TouchEvent event) {
    if (!object) return false;
    event.target = object;
    bool consumed = false;
    if (object->hasTouchListener()) consumed = object->touchListener()(event);
    if (object->kind() == ObjectKind::ScrollView)
        consumed = static_cast<ScrollView&>(*object).handleTouch(event) || consumed;
    return consumed;
}

std::vector<DisplayObjectPtr> Stage::hitTest(Point point) const {
    std::vector<DisplayObjectPtr> out;
    collectCandidates(m_root, point, out);
    return out;
}

DisplayObjectPtr Stage::findFrontmost(const std::string& name) const { return findNamed(m_root, name); }

void Stage::setFocus(const DisplayObjectPtr& object, int touchId) {
    ActiveTouch& touch = m_touches[touchId];
    touch.focus = object;
    // Set for a null object too, so that giving up the focus during "began" is not undone by
    // making the consumer the focus.
    touch.focusSet = true;
}

DisplayObjectPtr Stage::focus(int touchId) const {
    auto it = m_touches.find(touchId);
    if (it == m_touches.end()) return nullptr;
    auto object = it->second.focus.lock();
    return usable(object) ? object : nullptr;
}

bool Stage::deliverToCandidates(const TouchEvent& event, DisplayObjectPtr* consumer) {
    for (const auto& candidate : hitTest(event.point)) {
        if (!usable(candidate)) continue; // removed by an earlier listener of this phase
        if (deliver(candidate, event)) {
            if (consumer) *consumer = candidate;
            return true;
        }
    }
    return false;
}

void Stage::deliverFollowing(const TouchEvent& event, ActiveTouch* touch) {
    // The locked pointer keeps the owner alive while its listeners run, even if they remove it
    // from the tree.
    DisplayObjectPtr owner = touch ? touch->focus.lock() : nullptr;
    if (!usable(owner)) {
        deliverToCandidates(event, nullptr);
        return;
    }
    if (event.phase == TouchPhase::Moved && owner->kind() != ObjectKind::ScrollView) {
        // The innermost scroll view around the owner may take a drag begun on its child.
        for (Group* p = owner->parent(); p; p = p->parent()) {
            if (p->kind() != ObjectKind::ScrollView) continue;
            auto& view = static_cast<ScrollView&>(*p);
            if (view.maybeTakeOver(event)) {
                // The view gets the move that triggered the takeover as well, so the content
                // shifts at once instead of waiting for the next one.
                deliver(view.shared_from_this(), event);
                return;
            }
        }
    }
    deliver(owner, event);
}

void Stage::dispatchTouch(TouchPhase phase, Point point, int touchId) {
    if (phase == TouchPhase::Began) {
        // A finger that began again without ending (a lost "ended") must not leave its old owner mid-touch.
        if (auto stale = m_touches.find(touchId); stale != m_touches.end()) {
            const DisplayObjectPtr owner = stale->second.focus.lock();
            const Point oldStart = stale->second.start;
            // Erased before the delivery, so the old owner's listener no longer finds itself
            // holding the focus.
            m_touches.erase(stale);
            if (usable(owner)) deliver(owner, TouchEvent{TouchPhase::Cancelled, point, oldStart, touchId, nullptr});
        }
        m_touches[touchId] = ActiveTouch{point, {}, {}, false};
        TouchEvent event{phase, point, point, touchId, nullptr};
        DisplayObjectPtr consumer;
        deliverToCandidates(event, &consumer);
        // Looked up again because listeners have run since the record was made and may have ended
        // this touch.
        auto it = m_touches.find(touchId);
        if (it == m_touches.end()) return;
        it->second.beganOn = consumer;
        if (consumer && !it->second.focusSet) it->second.focus = consumer;
        return;
    }

    auto it = m_touches.find(touchId);
    // A phase without a recorded "began" counts as starting where it is, so its travel is zero and
    // no view takes it over.
    const Point start = it != m_touches.end() ? it->second.start : point;
    TouchEvent event{phase, point, start, touchId, nullptr};
    deliverFollowing(event, it != m_touches.end() ? &it->second : nullptr);
    // Erased by id, since a listener may already have dropped the record and left the iterator
    // invalid.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) m_touches.erase(touchId);
}

} // namespace platform
