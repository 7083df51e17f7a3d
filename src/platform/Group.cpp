/*
 * Keeps a group's ordered child list and derives its size, hit area and anchor point from that
 * list. Both insert forms end in insertChild, which takes the child out of its old parent through
 * detach before linking it here. A child's m_parent and its slot in m_children change together,
 * and a change to either list bumps that group's revision.
 */
#include "platform/Group.h"

#include <algorithm>

#include "platform/ScrollView.h"

namespace platform {

Bounds boundsInParent(const DisplayObject& child); // DisplayObject.cpp

void Group::insert(DisplayObjectPtr child) { insert(m_children.size() + 1, std::move(child)); }

void Group::insert(std::size_t index, DisplayObjectPtr child) {
    // What the app inserts into a scroll view belongs to its scrolled content.
    if (kind() == ObjectKind::ScrollView) {
        auto* view = static_cast<ScrollView*>(this);
        // The content itself goes into the view's own list; forwarding it would ask the content to
        // hold itself, which insertChild refuses.
        if (child.get() != &view->content()) {
            view->content().insert(index, std::move(child));
            return;
        }
    }
    insertChild(index, std::move(child));
}

void Group::insertChild(std::size_t index, DisplayObjectPtr child) {
    if (!child || child.get() == this) return;
    // Inserting an ancestor would make a cycle that owns itself.
    for (const Group* p = m_parent; p; p = p->parent())
        if (p == child.get()) return;
    if (child->m_parent) child->m_parent->detach(*child);
    // Clamped after the detach, since moving a child within its own group shortens the list: with
    // three children, index 3 becomes 2.
    index = std::min(index, m_children.size());
    child->m_parent = this;
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    touchRevision();
}

// If the list held the last reference, the child is destroyed on return and the caller's reference
// is dead.
void Group::detach(DisplayObject& child) {
    auto it = std::find_if(m_children.begin(), m_children.end(), [&](const DisplayObjectPtr& c) { return c.get() == &child; });
    if (it == m_children.end()) return;
    child.m_parent = nullptr;
    const DisplayObjectPtr keep = std::move(*it); // released after the vector no longer refers to it
    m_children.erase(it);
    touchRevision();
}

std::optional<std::size_t> Group::indexOf(const DisplayObject& child) const {
    for (std::size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == &child) return i;
    return std::nullopt;
}

void Group::clearAnchor() {
    if (!m_hasAnchor) return;
    m_hasAnchor = false;
    touchRevision();
}

Bounds Group::childrenBounds() const {
    Bounds out;
    bool any = false;
    for (const auto& c : m_children) {
        if (!c || !c->isVisible()) continue;
        const Bounds b = boundsInParent(*c);
        // The first visible child seeds the box; merging into the zero box instead would stretch
        // children spanning 10 to 20 back to 0.
        if (!any) {
            out = b;
            any = true;
            continue;
        }
        out.xMin = std::min(out.xMin, b.xMin);
        out.yMin = std::min(out.yMin, b.yMin);
        out.xMax = std::max(out.xMax, b.xMax);
        out.yMax = std::max(out.yMax, b.yMax);
    }
    return out;
}

Point Group::anchorOffset() const {
    if (!m_hasAnchor) return {0, 0};
    const Bounds b = childrenBounds();
    const Point f = anchorFraction(anchor());
    // With children spanning x from -10 to 30 and a fraction of 0.5, x is -10 + 0.5 * 40 = 10.
    return {b.xMin + f.x * b.width(), b.yMin + f.y * b.height()};
}

double Group::width() const { return childrenBounds().width(); }
double Group::height() const { return childrenBounds().height(); }
Bounds Group::localBounds() const { return childrenBounds(); }

// Gaps between children are no hit, although localBounds() covers them.
bool Group::containsPoint(Point content) const {
    for (const auto& c : m_children)
        if (c && c->isVisible() && c->containsPoint(content)) return true;
    return false;
}

void Group::markRemoved() {
    DisplayObject::markRemoved();
    for (const auto& c : m_children)
        if (c) c->markRemoved();
}

} // namespace platform
