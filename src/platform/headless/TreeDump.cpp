#include "platform/headless/TreeDump.h"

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

void dumpObject(const DisplayObject& object, int depth, nlohmann::json& out) {
    const Bounds b = object.worldBounds();
    nlohmann::json entry = {
        {"name", object.name()},
        {"kind", kindName(object.kind())},
        {"depth", depth},
        {"x", object.x()},
        {"y", object.y()},
        {"bounds", {{"xMin", b.xMin}, {"yMin", b.yMin}, {"xMax", b.xMax}, {"yMax", b.yMax}}},
        {"alpha", object.alpha()},
        {"rotation", object.rotation()},
        {"xScale", object.xScale()},
        {"yScale", object.yScale()},
        {"visible", object.isVisible()},
    };
    if (object.kind() == ObjectKind::Text) entry["text"] = static_cast<const Text&>(object).text();
    out.push_back(std::move(entry));
    if (object.isGroup())
        for (const auto& child : static_cast<const Group&>(object).children())
            if (child) dumpObject(*child, depth + 1, out);
}

} // namespace

nlohmann::json dumpTree(const Group& root) {
    nlohmann::json out = nlohmann::json::array();
    dumpObject(root, 0, out);
    return out;
}

} // namespace platform::headless
