// A display group: ordered children drawn first to last (the last one in front).
//
//   auto screen = display.newGroup();
//   screen->insert(background);
//   screen->insert(0, shadow);     // at the back
//   lamp->toFront();
//
// A group's size is the bounds of its children in its own coordinates. Without an anchor
// (the default) the group's origin sits at (x, y); with one, that point of the children's
// bounds does (a wrapped text block anchored top-left starts at (x, y) whatever its lines' offsets).
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/DisplayObject.h"

namespace platform {

class Group : public DisplayObject {
public:
    static std::shared_ptr<Group> make() { return std::shared_ptr<Group>(new Group(ObjectKind::Group)); }

    // Appends at the front. An object that has a parent is moved out of it first.
    // On a scroll view both forms insert into its content.
    void insert(DisplayObjectPtr child);
    // Inserts at a position counted from the back (0 = backmost); clamped to the child count.
    void insert(std::size_t index, DisplayObjectPtr child);
    // Detaches a child without marking it removed (used to move objects between groups).
    void detach(DisplayObject& child);

    std::size_t numChildren() const { return m_children.size(); }
    const DisplayObjectPtr& child(std::size_t i) const { return m_children[i]; }
    const std::vector<DisplayObjectPtr>& children() const { return m_children; }
    std::optional<std::size_t> indexOf(const DisplayObject& child) const;

    // setAnchor() on a group makes its anchor explicit; clearAnchor() puts the origin back at (x, y).
    void clearAnchor();
    bool hasAnchor() const { return m_hasAnchor; }

    // Bounds of all visible children in this group's coordinates (empty box at 0 without children).
    Bounds childrenBounds() const;
    // The point of the group's own coordinates that sits at (x, y): (0, 0) without an anchor,
    // otherwise that point of childrenBounds(). localTransform() includes it, so a group's
    // localBounds() is in its children's coordinates.
    virtual Point anchorOffset() const;

    double width() const override;
    double height() const override;
    void setWidth(double) override {}  // a group's size follows its children
    void setHeight(double) override {}
    Bounds localBounds() const override;
    bool containsPoint(Point content) const override; // true when any visible child contains it

protected:
    explicit Group(ObjectKind kind) : DisplayObject(kind) {}
    void markRemoved() override;

private:
    friend class DisplayObject;
    friend class ScrollView;
    // The insertion itself, without a scroll view's forwarding into its content.
    void insertChild(std::size_t index, DisplayObjectPtr child);
    std::vector<DisplayObjectPtr> m_children;
    bool m_hasAnchor = false;
};

using GroupPtr = std::shared_ptr<Group>;

} // namespace platform
