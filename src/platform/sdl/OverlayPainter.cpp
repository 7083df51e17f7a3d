/*
 * Fills round-cornered boxes and turns strings into textures that can be drawn cut to a rectangle.
 * A caller makes a TextImage with renderText, can lay out by its width and height, then hands it
 * to drawText. The image owns its texture, so it has to go before the renderer does.
 */
#include "platform/sdl/OverlayPainter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace platform::sdl {

void fillRoundedRect(SDL_Renderer* renderer, const SDL_Rect& rect, int radius, SDL_Color color) {
    // At most half the shorter side, so the top and bottom rows never overlap and a translucent
    // colour is blended once per pixel.
    radius = std::clamp(radius, 0, std::min(rect.w, rect.h) / 2);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, color.a);
    // One row at a time, each cut in at the corners by the circle's inset on that row.
    std::vector<SDL_Rect> rows;
    rows.reserve(static_cast<std::size_t>(2 * radius + 1));
    for (int dy = 0; dy < radius; ++dy) {
        // Measured to the middle of the row: with radius 8 the outermost row gives 7.5, a half
        // width of sqrt(7.75) rounded to 3, and so an inset of 5.
        const double fromCentre = radius - dy - 0.5;
        const int inset = radius - static_cast<int>(std::lround(std::sqrt(radius * radius - fromCentre * fromCentre)));
        rows.push_back({rect.x + inset, rect.y + dy, rect.w - 2 * inset, 1});
        rows.push_back({rect.x + inset, rect.y + rect.h - 1 - dy, rect.w - 2 * inset, 1});
    }
    rows.push_back({rect.x, rect.y + radius, rect.w, rect.h - 2 * radius});
    SDL_RenderFillRects(renderer, rows.data(), static_cast<int>(rows.size()));
}

// The old texture passes to other, whose destructor frees it.
TextImage& TextImage::operator=(TextImage&& other) noexcept {
    std::swap(texture, other.texture);
    std::swap(width, other.width);
    std::swap(height, other.height);
    return *this;
}

TextImage::~TextImage() {
    if (texture) SDL_DestroyTexture(texture);
}

TextImage renderText(SDL_Renderer* renderer, TTF_Font* font, const std::string& utf8, SDL_Color color, int wrapWidth) {
    TextImage image;
    if (!font || utf8.empty()) return image;
    SDL_Surface* surface = wrapWidth > 0 ? TTF_RenderUTF8_Blended_Wrapped(font, utf8.c_str(), color, static_cast<Uint32>(wrapWidth))
                                         : TTF_RenderUTF8_Blended(font, utf8.c_str(), color);
    if (!surface) return image;
    image.texture = renderer ? SDL_CreateTextureFromSurface(renderer, surface) : nullptr;
    image.width = surface->w;
    image.height = surface->h;
    SDL_FreeSurface(surface);
    return image;
}

void drawText(SDL_Renderer* renderer, const TextImage& text, int x, int y, const SDL_Rect* clip) {
    if (!text.texture) return;
    SDL_Rect source{0, 0, text.width, text.height};
    SDL_Rect target{x, y, text.width, text.height};
    if (clip) {
        SDL_Rect cut;
        if (!SDL_IntersectRect(&target, clip, &cut)) return;
        // Skips what the clip cut off: text at x 10 under a clip starting at 25 is read from
        // column 15, unscaled.
        source = {cut.x - x, cut.y - y, cut.w, cut.h};
        target = cut;
    }
    SDL_RenderCopy(renderer, text.texture, &source, &target);
}

} // namespace platform::sdl
