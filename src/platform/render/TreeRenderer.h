// Draws a display tree with an SDL renderer: every image, rectangle and text as textured
// triangles under its world transform (so nested rotation and mirroring come out right), with
// the alpha of its ancestors, scroll views clipped to their rectangle.
//
//   TreeRenderer renderer(graphics, sdlRenderer);
//   renderer.draw(stage.root(), Letterbox::fit(content, 1280, 800));
#pragma once

#include <map>
#include <memory>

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
    // Drops cached textures of objects that no longer exist (called after draw).
    void collect();
    // Textures held for images and texts; lets tests see that collect() lets go of them.
    std::size_t cachedTextureCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::render
