#include "platform/render/DamageRects.h"

#include <cstdint>

namespace platform::render {

namespace {

std::int64_t area(const SDL_Rect& r) { return static_cast<std::int64_t>(r.w) * r.h; }

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u;
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// Extra pixels a join may paint and still be worth it over a separate pass.
constexpr std::int64_t kJoinSlack = 32 * 32;

} // namespace

std::vector<SDL_Rect> mergeDamage(std::vector<SDL_Rect> rects, const SDL_Rect& target) {
    std::vector<SDL_Rect> out;
    out.reserve(rects.size());
    for (const SDL_Rect& r : rects) {
        SDL_Rect clipped;
        if (r.w > 0 && r.h > 0 && SDL_IntersectRect(&r, &target, &clipped)) out.push_back(clipped);
    }
    if (out.empty()) return out;
    if (out.size() > 256) { // a storm of changes: one box is as good and far cheaper to work out
        SDL_Rect box = out.front();
        for (const SDL_Rect& r : out) box = unite(box, r);
        out.assign(1, box);
    }
    // Join overlapping or cheaply joinable pairs until none is left.
    for (bool joined = true; joined;) {
        joined = false;
        for (std::size_t i = 0; i < out.size() && !joined; ++i) {
            for (std::size_t j = i + 1; j < out.size(); ++j) {
                const SDL_Rect u = unite(out[i], out[j]);
                if (SDL_HasIntersection(&out[i], &out[j]) || area(u) <= area(out[i]) + area(out[j]) + kJoinSlack) {
                    out[i] = u;
                    out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
                    joined = true;
                    break;
                }
            }
        }
        // Too many passes: join the pair that wastes least, then look again for overlaps.
        if (!joined && out.size() > kMaxDamageRects) {
            std::size_t bi = 0, bj = 1;
            std::int64_t best = INT64_MAX;
            for (std::size_t i = 0; i < out.size(); ++i)
                for (std::size_t j = i + 1; j < out.size(); ++j) {
                    const std::int64_t waste = area(unite(out[i], out[j])) - area(out[i]) - area(out[j]);
                    if (waste < best) best = waste, bi = i, bj = j;
                }
            out[bi] = unite(out[bi], out[bj]);
            out.erase(out.begin() + static_cast<std::ptrdiff_t>(bj));
            joined = true;
        }
    }
    std::int64_t total = 0;
    for (const SDL_Rect& r : out) total += area(r);
    if (total * 10 > area(target) * 7) return {target};
    return out;
}

} // namespace platform::render
