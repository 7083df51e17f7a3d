// Turns the many small rectangles a frame's changes touch into a few disjoint ones to repaint:
// overlapping or nearly adjacent rectangles are joined (painting a little more costs less than
// another pass over the quads), and a frame whose damage covers most of the target repaints it
// whole.
#pragma once

#include <vector>

#include <SDL.h>

namespace platform::render {

inline constexpr std::size_t kMaxDamageRects = 12;

// Clipped to `target`, empty ones dropped; the result's rectangles do not overlap.
std::vector<SDL_Rect> mergeDamage(std::vector<SDL_Rect> rects, const SDL_Rect& target);

} // namespace platform::render
