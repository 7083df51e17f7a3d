// Drawing helpers for what the desktop draws over the app itself (alerts, text fields): filled
// rounded rectangles and lines of text, in renderer pixels.
#pragma once

#include <string>

#include <SDL.h>
#include <SDL_ttf.h>

namespace platform::sdl {

void fillRoundedRect(SDL_Renderer* renderer, const SDL_Rect& rect, int radius, SDL_Color color);

// A rendered text; empty (w = 0) when there is nothing to draw or no font.
struct TextImage {
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    TextImage() = default;
    TextImage(const TextImage&) = delete;
    TextImage& operator=(const TextImage&) = delete;
    TextImage(TextImage&& other) noexcept { *this = std::move(other); }
    TextImage& operator=(TextImage&& other) noexcept;
    ~TextImage();
};

// wrapWidth > 0 wraps the text at that width (the lines aligned as the font is set); 0 keeps
// one line. Without a renderer the text is only measured (no texture).
TextImage renderText(SDL_Renderer* renderer, TTF_Font* font, const std::string& utf8, SDL_Color color, int wrapWidth = 0);

// Draws the text with its top-left corner at (x, y), cut to `clip` when given.
void drawText(SDL_Renderer* renderer, const TextImage& text, int x, int y, const SDL_Rect* clip = nullptr);

} // namespace platform::sdl
