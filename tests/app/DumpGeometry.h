// What a finger meets where, read from the tree dump (HeadlessBackend::dumpTree, the driver's
// `dump`): every object that takes touches with the shape hit testing gives it, and an overlap
// test of such shapes with a rectangle that is exact for turned and mirrored boxes.
//
//   for (const Touchable& t : touchables(backend.dumpTree()))
//       if (t.overlaps(banner)) ...
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Geometry.h"

namespace lumetta::testing {

using Quad = std::array<platform::Point, 4>;

inline platform::Bounds boundsOf(const nlohmann::json& b) {
    return {b["xMin"].get<double>(), b["yMin"].get<double>(), b["xMax"].get<double>(), b["yMax"].get<double>()};
}

inline std::optional<platform::Bounds> cut(const platform::Bounds& a, const platform::Bounds& b) {
    const platform::Bounds c{std::max(a.xMin, b.xMin), std::max(a.yMin, b.yMin), std::min(a.xMax, b.xMax), std::min(a.yMax, b.yMax)};
    if (c.xMin >= c.xMax || c.yMin >= c.yMax) return std::nullopt;
    return c;
}

inline Quad quadOf(const platform::Bounds& b) {
    return {platform::Point{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
}

// Separating axes: both quads' edge normals. Touching edges do not count as an overlap; a
// sliver under half a unit does not either.
inline bool overlaps(const Quad& a, const Quad& b) {
    constexpr double kSlack = 0.5;
    std::vector<platform::Point> axes;
    for (const Quad* q : {&a, &b})
        for (int i = 0; i < 4; ++i) {
            const platform::Point e{(*q)[(i + 1) % 4].x - (*q)[i].x, (*q)[(i + 1) % 4].y - (*q)[i].y};
            if (std::hypot(e.x, e.y) > 1e-9) axes.push_back({-e.y / std::hypot(e.x, e.y), e.x / std::hypot(e.x, e.y)});
        }
    for (const platform::Point& axis : axes) {
        const auto project = [&](const Quad& q) {
            double lo = 1e18, hi = -1e18;
            for (const auto& p : q) {
                lo = std::min(lo, p.x * axis.x + p.y * axis.y);
                hi = std::max(hi, p.x * axis.x + p.y * axis.y);
            }
            return std::pair{lo, hi};
        };
        const auto [aMin, aMax] = project(a);
        const auto [bMin, bMax] = project(b);
        if (aMax <= bMin + kSlack || bMax <= aMin + kSlack) return false;
    }
    return true;
}

struct Touchable {
    std::string name;
    std::string kind;
    platform::Bounds reach;   // where touches can get to it (cut to the scroll views around it)
    std::vector<Quad> shape;  // its own box, or a group's children's boxes
    std::size_t index = 0;    // its entry in the dump, and the first entry past what it holds
    std::size_t end = 0;
    bool invisible = false;   // an area at rest at alpha 0.01 (or less): it takes touches unseen

    bool overlaps(const platform::Bounds& r) const {
        const auto inReach = cut(reach, r);
        if (!inReach) return false;
        return std::any_of(shape.begin(), shape.end(), [&](const Quad& q) { return testing::overlaps(q, quadOf(*inReach)); });
    }
    bool overlaps(const Quad& other) const {
        if (!testing::overlaps(other, quadOf(reach))) return false;
        return std::any_of(shape.begin(), shape.end(), [&](const Quad& q) { return testing::overlaps(q, other); });
    }
    bool covers(const platform::Bounds& area) const {
        return reach.xMin <= area.xMin && reach.yMin <= area.yMin && reach.xMax >= area.xMax && reach.yMax >= area.yMax;
    }
};

inline Quad quadFrom(const nlohmann::json& q) {
    Quad out;
    for (int i = 0; i < 4; ++i) out[i] = {q[i][0].get<double>(), q[i][1].get<double>()};
    return out;
}

// In the dump's order (back to front).
inline std::vector<Touchable> touchables(const nlohmann::json& tree) {
    std::vector<Touchable> out;
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto& e = tree[i];
        if (!e.value("touches", false)) continue;
        Touchable t{e.value("name", ""), e.value("kind", ""), boundsOf(e["touchBounds"]), {}, i, i + 1,
                    e.value("alpha", 1.0) <= 0.011};
        const int depth = e["depth"].get<int>();
        while (t.end < tree.size() && tree[t.end]["depth"].get<int>() > depth) ++t.end;
        if (e.contains("quad")) {
            t.shape.push_back(quadFrom(e["quad"]));
        } else if (t.kind == "group") {
            for (std::size_t j = i + 1; j < t.end; ++j)
                if (tree[j].contains("quad") && tree[j].value("visible", true)) t.shape.push_back(quadFrom(tree[j]["quad"]));
        } else {
            t.shape.push_back(quadOf(t.reach)); // a scroll view, an ad: their rectangle
        }
        out.push_back(std::move(t));
    }
    return out;
}

inline const nlohmann::json* entryNamed(const nlohmann::json& tree, const std::string& name) {
    const nlohmann::json* found = nullptr;
    for (const auto& e : tree)
        if (e.value("name", "") == name) found = &e; // the frontmost
    return found;
}

} // namespace lumetta::testing
