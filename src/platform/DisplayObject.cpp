#include "platform/DisplayObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Group.h"

namespace platform {

namespace {

// Bumps the shared revision only when a value really changes, so an idle screen does not re-render.
template <typename T>
void assignVisible(T& field, T value) {
    if (field == value) return;
    field = value;
    DisplayObject::touchRevision();
}


} // namespace

void DisplayObject::setX(double x) { assignVisible(m_x, x); }
void DisplayObject::setY(double y) { assignVisible(m_y, y); }
void DisplayObject::setPosition(double x, double y) {
    setX(x);
    setY(y);
}

void DisplayObject::setAlpha(double alpha) { assignVisible(m_alpha, std::clamp(alpha, 0.0, 1.0)); }
void DisplayObject::setRotation(double degrees) { assignVisible(m_rotation, degrees); }
void DisplayObject::setXScale(double s) { assignVisible(m_xScale, s); }
void DisplayObject::setYScale(double s) { assignVisible(m_yScale, s); }
void DisplayObject::setScale(double sx, double sy) {
    setXScale(sx);
    setYScale(sy);
}
void DisplayObject::setVisible(bool visible) { assignVisible(m_visible, visible); }
void DisplayObject::setWidth(double w) { assignVisible(m_width, w); }
void DisplayObject::setHeight(double h) { assignVisible(m_height, h); }

void DisplayObject::setAnchor(Anchor anchor) {
    // On a group the anchor only counts once it has been set; the flag changes the origin too.
    if (isGroup()) {
        auto* group = static_cast<Group*>(this);
        if (!group->m_hasAnchor) {
            group->m_hasAnchor = true;
            touchRevision();
        }
    }
    assignVisible(m_anchor, anchor);
}

void DisplayObject::setIntrinsicSize(double w, double h) {
    m_width = w;
    m_height = h;
    touchRevision();
}

double DisplayObject::property(Property p) const {
    switch (p) {
    case Property::X: return x();
    case Property::Y: return y();
    case Property::Alpha: return alpha();
    case Property::Rotation: return rotation();
    case Property::XScale: return xScale();
    case Property::YScale: return yScale();
    case Property::Width: return width();
    case Property::Height: return height();
    }
    return 0;
}

void DisplayObject::setProperty(Property p, double value) {
    switch (p) {
    case Property::X: setX(value); break;
    case Property::Y: setY(value); break;
    case Property::Alpha: setAlpha(value); break;
    case Property::Rotation: setRotation(value); break;
    case Property::XScale: setXScale(value); break;
    case Property::YScale: setYScale(value); break;
    case Property::Width: setWidth(value); break;
    case Property::Height: setHeight(value); break;
    }
}

void DisplayObject::removeSelf() {
    // The parent may hold the last reference: keep this object alive until we are done with it.
    const auto self = weak_from_this().lock();
    markRemoved();
    if (m_parent) m_parent->detach(*this);
}

void DisplayObject::markRemoved() { m_removed = true; }

void DisplayObject::toFront() {
    if (!m_parent) return;
    auto& siblings = m_parent->m_children;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const DisplayObjectPtr& c) { return c.get() == this; });
    if (it == siblings.end() || std::next(it) == siblings.end()) return;
    std::rotate(it, std::next(it), siblings.end());
    touchRevision();
}

Bounds DisplayObject::localBounds() const {
    const Point f = anchorFraction(m_anchor);
    const double w = width(), h = height();
    return {-f.x * w, -f.y * h, w - f.x * w, h - f.y * h};
}

Affine DisplayObject::localTransform() const {
    const double radians = m_rotation * std::numbers::pi / 180.0;
    const double cs = std::cos(radians), sn = std::sin(radians);
    // translate * rotate * scale, written out; on a y-down screen a positive angle turns clockwise.
    Affine m{cs * m_xScale, sn * m_xScale, -sn * m_yScale, cs * m_yScale, m_x, m_y};
    if (isGroup()) {
        // A group's children are drawn in its own coordinates, so the anchor shift belongs here.
        const Point off = static_cast<const Group*>(this)->anchorOffset();
        m = m * Affine{1, 0, 0, 1, -off.x, -off.y};
    }
    return m;
}

Affine DisplayObject::worldTransform() const {
    Affine m = localTransform();
    for (const Group* p = m_parent; p; p = p->parent()) m = p->localTransform() * m;
    return m;
}

Bounds DisplayObject::worldBounds() const { return transformedBox(worldTransform(), localBounds()); }

bool DisplayObject::containsPoint(Point content) const {
    const Affine m = worldTransform();
    if (m.determinant() == 0) return false; // squashed flat: nothing to touch
    return localBounds().contains(m.inverse().apply(content));
}

double DisplayObject::effectiveAlpha() const {
    double a = 1;
    for (const DisplayObject* o = this; o; o = o->parent()) {
        if (!o->isVisible() || o->isRemoved()) return 0;
        a *= o->alpha();
    }
    return a;
}

// Shared with Group::childrenBounds: the axis-aligned box of a transformed box.
Bounds boundsInParent(const DisplayObject& child) { return transformedBox(child.localTransform(), child.localBounds()); }

} // namespace platform
