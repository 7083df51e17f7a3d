#include "platform/headless/TreeDump.h"

#include <algorithm>
#include <optional>

#include "platform/ScrollView.h"
#include "platform/Text.h"

namespace platform::headless {

namespace {

const char* kindName(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::Group: return "group";
    case ObjectKind::Image: return "image";
    case ObjectKind::Rect: return "rect";
    case ObjectKind::Text: return "text";
    case ObjectKind::ScrollView: return "scrollView";
    }
    return "group";
}

// What the stage's hit testing asks of an object and of every group above it.
bool passesTouches(const DisplayObject& object) {
    return !object.isRemoved() && object.isVisible() && object.alpha() > 0 && object.isHitTestable();
}

std::optional<Bounds> intersect(const Bounds& a, const Bounds& b) {
    const Bounds cut{std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax)};
    if (cut.xMin >= cut.xMax || cut.yMin >= cut.yMax) return std::nullopt;
    return cut;
}

// The object's own box as it stands on the screen (turned, mirrored), corner by corner: the
// shape hit testing uses, where "bounds" is the upright box around it.
nlohmann::json quadJson(const DisplayObject& object) {
    const Affine m = object.worldTransform();
    const Bounds b = object.localBounds();
    nlohmann::json quad = nlohmann::json::array();
    for (const Point corner : {Point{b.xMin, b.yMin}, Point{b.xMax, b.yMin}, Point{b.xMax, b.yMax}, Point{b.xMin, b.yMax}}) {
        const Point p = m.apply(corner);
        quad.push_back({p.x, p.y});
    }
    return quad;
}

// reach: where touches can still get to below this point of the tree (a scroll view lets
// none through outside its rectangle); none when an ancestor takes no touches at all.
void dumpObject(const DisplayObject& object, int depth, std::optional<Bounds> reach, nlohmann::json& out) {
    const Bounds b = object.worldBounds();
    nlohmann::json entry = {
        {"name", object.name()},
        {"kind", kindName(object.kind())},
        {"depth", depth},
        {"x", object.x()},
        {"y", object.y()},
        {"bounds", boundsJson(b)},
        {"alpha", object.alpha()},
        {"rotation", object.rotation()},
        {"xScale", object.xScale()},
        {"yScale", object.yScale()},
        {"visible", object.isVisible()},
    };
    if (object.kind() == ObjectKind::Text) entry["text"] = static_cast<const Text&>(object).text();
    if (!object.isGroup()) entry["quad"] = quadJson(object);

    if (reach && !passesTouches(object)) reach.reset();
    const bool isView = object.kind() == ObjectKind::ScrollView;
    std::optional<Bounds> own = reach ? intersect(*reach, b) : std::nullopt;
    const bool touches = own && (object.hasTouchListener() || isView);
    entry["touches"] = touches;
    if (touches) entry["touchBounds"] = boundsJson(*own);
    out.push_back(std::move(entry));

    if (!object.isGroup()) return;
    if (isView && reach) reach = intersect(*reach, b);
    for (const auto& child : static_cast<const Group&>(object).children())
        if (child) dumpObject(*child, depth + 1, reach, out);
}

} // namespace

nlohmann::json boundsJson(const Bounds& b) {
    return {{"xMin", b.xMin}, {"yMin", b.yMin}, {"xMax", b.xMax}, {"yMax", b.yMax}};
}

nlohmann::json dumpTree(const Group& root) {
    nlohmann::json out = nlohmann::json::array();
    constexpr double kEverywhere = 1e9;
    dumpObject(root, 0, Bounds{-kEverywhere, -kEverywhere, kEverywhere, kEverywhere}, out);
    return out;
}

} // namespace platform::headless
