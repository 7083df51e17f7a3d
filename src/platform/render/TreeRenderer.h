// Draws a display tree with an SDL renderer: every image, rectangle and text as textured
// triangles under its world transform (so nested rotation and mirroring come out right), with
// the alpha of its ancestors, scroll views clipped to their rectangle.
//
// The tree is first flattened into a list of quads. A full draw paints the whole list; a damage
// draw compares the list with the one painted last time and repaints only the pixel rectangles
// whose quads changed (moved, faded, retextured, added, removed or restacked), leaving the rest
// of the target as it was. Both paint the same quads in the same order, so a target kept across
// damage draws holds the same pixels as a fresh full draw.
//
//   TreeRenderer renderer(graphics, sdlRenderer);
//   renderer.draw(stage.root(), Letterbox::fit(content, 1280, 800));        // everything
//   auto damage = renderer.drawDamage(stage.root(), box);                   // only what changed
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <SDL.h>

#include "platform/Group.h"
#include "platform/render/Letterbox.h"
#include "platform/render/SdlGraphics.h"

namespace platform::render {

class TreeRenderer {
public:
    TreeRenderer(SdlGraphics& graphics, SDL_Renderer* renderer);
    ~TreeRenderer();
    // Clears to black and draws the tree; does not present.
    void draw(const Group& root, const Letterbox& letterbox);
    // Repaints only what changed since the last draw onto a target that still holds that draw's
    // pixels, and returns the repainted rectangles (empty when nothing changed). After
    // invalidate(), a new letterbox or the first time, it paints everything and returns the
    // whole target.
    std::vector<SDL_Rect> drawDamage(const Group& root, const Letterbox& letterbox);
    // The target no longer holds the last draw (lost, resized, drawn over by something else).
    void invalidate();
    // Drops cached textures of objects that no longer exist (called after draw).
    void collect();
    // Textures held for images and texts; lets tests see that collect() lets go of them.
    std::size_t cachedTextureCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::render
