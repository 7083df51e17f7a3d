/*
 * Paints a display tree into memory and reads the pixels back. The surface, its software renderer
 * and the tree renderer are built in that order, each needing the one before, and released in
 * reverse. Drawing does nothing unless all three exist, while the reading methods need only the
 * surface.
 */
#include "platform/render/SoftwareScreen.h"

#include <cstring>

#include "platform/render/FastPng.h"

namespace platform::render {

SoftwareScreen::SoftwareScreen(SdlGraphics& graphics, int pixelWidth, int pixelHeight)
    : m_width(pixelWidth), m_height(pixelHeight) {
    m_surface = SDL_CreateRGBSurfaceWithFormat(0, pixelWidth, pixelHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (!m_surface) return;
    m_renderer = SDL_CreateSoftwareRenderer(m_surface);
    // The surface is kept here, so pixels() still returns its bytes although isValid() is false.
    if (!m_renderer) return;
    m_tree = std::make_unique<TreeRenderer>(graphics, m_renderer);
}

SoftwareScreen::~SoftwareScreen() {
    m_tree.reset(); // its textures belong to the renderer
    if (m_renderer) SDL_DestroyRenderer(m_renderer);
    if (m_surface) SDL_FreeSurface(m_surface);
}

void SoftwareScreen::draw(const Group& root, const Letterbox& letterbox) {
    if (!m_tree) return;
    m_tree->draw(root, letterbox);
    // SDL may queue render commands; the surface is sure to hold the finished picture only after
    // this.
    SDL_RenderFlush(m_renderer);
    m_tree->collect();
}

std::vector<SDL_Rect> SoftwareScreen::drawDamage(const Group& root, const Letterbox& letterbox) {
    if (!m_tree) return {};
    auto areas = m_tree->drawDamage(root, letterbox);
    SDL_RenderFlush(m_renderer);
    m_tree->collect();
    return areas;
}

bool SoftwareScreen::savePng(const std::string& path) const {
    return m_surface && writeFastPng(m_surface, path);
}

std::vector<std::uint8_t> SoftwareScreen::pixels() const {
    std::vector<std::uint8_t> out;
    if (!m_surface) return out;
    out.reserve(static_cast<std::size_t>(m_width) * m_height * 4);
    for (int y = 0; y < m_height; ++y) {
        // Rows lie pitch bytes apart, which may exceed width * 4; any padding is left out.
        const auto* row = static_cast<const std::uint8_t*>(m_surface->pixels) + y * m_surface->pitch;
        out.insert(out.end(), row, row + m_width * 4);
    }
    return out;
}

std::optional<Color> SoftwareScreen::pixel(int x, int y) const {
    if (!m_surface || x < 0 || y < 0 || x >= m_width || y >= m_height) return std::nullopt;
    std::uint32_t value = 0;
    const auto* row = static_cast<const std::uint8_t*>(m_surface->pixels) + y * m_surface->pitch;
    // Read as one native integer, the form SDL_GetRGBA expects; x = 3 starts at byte 12.
    std::memcpy(&value, row + x * 4, 4);
    Color c;
    SDL_GetRGBA(value, m_surface->format, &c.r, &c.g, &c.b, &c.a);
    return c;
}

} // namespace platform::render
