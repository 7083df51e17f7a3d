// Base of the display tree: every visible thing (group, image, rectangle, text, scroll view)
// has a name, a position of its anchor in its parent's coordinates, opacity, rotation and
// scale about the anchor, a size, and an optional touch listener.
//
//   auto lamp = display.newImage("1280x800/ru/main/svet1.png");
//   lamp->setName("lamp1");
//   lamp->setPosition(86, 26);
//   lamp->setAlpha(0.01);          // invisible, still takes touches
//   screen->insert(lamp);
//
// Every setter that changes what is drawn bumps the tree's revision, so the runtime renders
// only frames in which something visible changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Anchor.h"
#include "platform/Geometry.h"
#include "platform/Touch.h"

namespace platform {

class Group;

enum class ObjectKind { Group, Image, Rect, Text, ScrollView };

// Properties that transitions animate.
enum class Property { X, Y, Alpha, Rotation, XScale, YScale, Width, Height };

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    virtual ~DisplayObject() = default;
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    ObjectKind kind() const { return m_kind; }
    bool isGroup() const { return m_kind == ObjectKind::Group || m_kind == ObjectKind::ScrollView; }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }

    double x() const { return m_x; }
    double y() const { return m_y; }
    void setX(double x);
    void setY(double y);
    void setPosition(double x, double y);

    double alpha() const { return m_alpha; }
    void setAlpha(double alpha); // clamped to [0, 1]

    double rotation() const { return m_rotation; } // degrees, clockwise on screen
    void setRotation(double degrees);

    double xScale() const { return m_xScale; } // negative mirrors
    double yScale() const { return m_yScale; }
    void setXScale(double s);
    void setYScale(double s);
    void setScale(double sx, double sy);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);

    // Width and height before scaling. Images and rectangles stretch to a set size;
    // a text's size follows its text; a group's size is the bounds of its children.
    virtual double width() const { return m_width; }
    virtual double height() const { return m_height; }
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    Anchor anchor() const { return m_anchor; }
    void setAnchor(Anchor anchor);

    double property(Property p) const;
    void setProperty(Property p, double value);

    // Touch: the listener returns true to consume the touch; false lets it reach what lies below.
    void setTouchListener(TouchListener listener) { m_touchListener = std::move(listener); }
    const TouchListener& touchListener() const { return m_touchListener; }
    bool hasTouchListener() const { return static_cast<bool>(m_touchListener); }
    // Objects that are not hit-testable never receive touches, whatever their alpha.
    bool isHitTestable() const { return m_hitTestable; }
    void setHitTestable(bool on) { m_hitTestable = on; }

    Group* parent() const { return m_parent; }
    // Detaches the object from its parent and marks it and everything below it removed:
    // a removed object is inert (transitions on it end silently, lookups skip it).
    void removeSelf();
    bool isRemoved() const { return m_removed; }

    // Brings the object to the front of its parent's children.
    void toFront();

    // The local box in the object's own unscaled coordinates, with the anchor at the origin.
    virtual Bounds localBounds() const;
    // Parent-space transform: translate(x, y) * rotate * scale; the anchor sits at (x, y).
    Affine localTransform() const;
    // Content-space transform: the product of the ancestors' local transforms and this one's.
    Affine worldTransform() const;
    // Axis-aligned box in content units around the transformed local bounds.
    Bounds worldBounds() const;
    // Whether a content-space point falls inside the object's own (transformed) box.
    virtual bool containsPoint(Point content) const;
    // Product of the alphas of this object and its ancestors; false visibility anywhere gives 0.
    double effectiveAlpha() const;

    // Changes with every visible change anywhere in any tree (one event thread, one counter).
    static std::uint64_t revision() { return s_revision; }
    static void touchRevision() { ++s_revision; }

protected:
    explicit DisplayObject(ObjectKind kind) : m_kind(kind) {}
    void setIntrinsicSize(double w, double h); // for subclasses; bumps the revision
    virtual void markRemoved();

private:
    friend class Group;

    ObjectKind m_kind;
    std::string m_name;
    double m_x = 0, m_y = 0;
    double m_alpha = 1;
    double m_rotation = 0;
    double m_xScale = 1, m_yScale = 1;
    double m_width = 0, m_height = 0;
    bool m_visible = true;
    bool m_hitTestable = true;
    bool m_removed = false;
    Anchor m_anchor = Anchor::Center;
    TouchListener m_touchListener;
    Group* m_parent = nullptr;

    static inline std::uint64_t s_revision = 1;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;

} // namespace platform
