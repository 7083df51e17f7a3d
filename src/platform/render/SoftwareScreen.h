// An off-screen picture of the display tree: an RGBA surface of a screen's pixel size drawn by
// SDL's software renderer, with no window and no video driver. Used for headless screenshots
// and by the render benchmark.
//
//   SoftwareScreen screen(graphics, 1280, 720);
//   screen.draw(stage.root(), Letterbox::fit(stage.contentSize(), 1280, 720));
//   screen.savePng("/tmp/home.png");
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <cstdint>

#include <SDL.h>

#include "platform/Group.h"
#include "platform/render/Letterbox.h"
#include "platform/render/SdlGraphics.h"
#include "platform/render/TreeRenderer.h"

namespace platform::render {

class SoftwareScreen {
public:
    SoftwareScreen(SdlGraphics& graphics, int pixelWidth, int pixelHeight);
    ~SoftwareScreen();
    SoftwareScreen(const SoftwareScreen&) = delete;
    SoftwareScreen& operator=(const SoftwareScreen&) = delete;

    // False when SDL could not make the surface or the renderer.
    bool isValid() const { return m_renderer != nullptr; }
    int pixelWidth() const { return m_width; }
    int pixelHeight() const { return m_height; }

    // Clears to black, draws the tree, and drops textures of objects that are gone.
    void draw(const Group& root, const Letterbox& letterbox);
    // Repaints only what changed since the last draw (see TreeRenderer::drawDamage).
    std::vector<SDL_Rect> drawDamage(const Group& root, const Letterbox& letterbox);
    // Written with the fastest compression: screenshots are for looking and comparing.
    bool savePng(const std::string& path) const;
    // The surface's bytes, row by row (RGBA), for exact comparisons.
    std::vector<std::uint8_t> pixels() const;
    // The colour of one pixel of the last drawing; nullopt outside the surface.
    std::optional<Color> pixel(int x, int y) const;
    std::size_t cachedTextureCount() const { return m_tree ? m_tree->cachedTextureCount() : 0; }

private:
    int m_width = 0;
    int m_height = 0;
    SDL_Surface* m_surface = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<TreeRenderer> m_tree;
};

} // namespace platform::render
