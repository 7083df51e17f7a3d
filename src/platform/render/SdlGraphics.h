// Pictures and fonts through SDL_image and SDL_ttf, shared by the desktop and headless
// backends (so tests measure text with the fonts the desktop draws).
//
// Font names: "" (the system font) and "Rotonda Bold" resolve to installed fonts with full
// Cyrillic (Comfortaa, else DejaVu Sans); an unknown name falls back to the system font and is
// logged once.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/Graphics.h"
#include "platform/render/FontResolver.h"

namespace platform::render {

class SdlBitmap : public Bitmap {
public:
    explicit SdlBitmap(SDL_Surface* surface) : m_surface(surface) {}
    ~SdlBitmap() override;
    int pixelWidth() const override { return m_surface->w; }
    int pixelHeight() const override { return m_surface->h; }
    SDL_Surface* surface() const { return m_surface; }

private:
    SDL_Surface* m_surface; // owned, 32-bit RGBA
};

class SdlGraphics : public Graphics {
public:
    SdlGraphics();
    ~SdlGraphics() override;

    BitmapPtr loadBitmap(const std::string& fullPath) override;
    std::optional<Size> probePicture(const std::string& fullPath) override;
    void setPictureBounds(const PictureBounds& bounds, std::function<void(const std::string& line)> onRefused) override;
    Size measureText(const std::string& utf8, const std::string& font, double size) override;
    double advanceWidth(std::string_view utf8, const std::string& font, double size) override;
    void advanceOffsets(std::string_view utf8, const std::string& font, double size,
                        std::vector<double>& offsets) override;

    // The opened font for a name at a pixel size (cached); never null once a font is installed.
    TTF_Font* font(const std::string& name, int pixelSize);
    // The file a font name resolves to.
    std::string fontFile(const std::string& name);

private:
    // The advance of every character met so far in one font at one size, in pages of 256
    // code points, so a long text costs a look-up per character and one glyph query per
    // character it has not met before.
    struct Advances {
        std::array<std::unique_ptr<std::array<std::int32_t, 256>>, 256> pages; // the BMP
        std::unordered_map<char32_t, std::int32_t> beyond;
    };
    std::int32_t advanceOf(TTF_Font* font, Advances& table, char32_t c);
    // The table of a font at a pixel size (and the font), the last one asked for at hand.
    Advances* advancesFor(const std::string& fontName, double size, TTF_Font*& font);
    // Calls each(byteOffsetAfter, widthSoFar) after each character of the text.
    template <class Each>
    std::int64_t walkAdvances(std::string_view utf8, TTF_Font* font, Advances& table, Each each);
    // Judges the picture and, when it fits, leaves `fd` open on it for the decoder.
    PictureCheck judge(const std::string& fullPath, int& fd);

    PictureBounds m_bounds;
    std::function<void(const std::string&)> m_onRefused;
    std::map<std::pair<std::string, int>, Advances> m_advances; // entries never move: the map is node-based
    Advances* m_lastAdvances = nullptr;
    TTF_Font* m_lastAdvanceFontHandle = nullptr;
    std::string m_lastAdvanceFont;
    int m_lastAdvanceSize = 0;
    std::map<std::pair<std::string, int>, TTF_Font*> m_fonts;
    std::map<std::string, std::string> m_files;
    bool m_warnedUnknown = false;
    FontResolver m_resolver;
    std::set<std::string> m_warnedNames; // each fallback is told once
    bool startFonts();
    bool m_ttfTried = false;
    bool m_ttfStarted = false;
};

} // namespace platform::render
