#include "platform/render/SdlGraphics.h"

#include <cmath>
#include <cstdio>

#include <SDL_image.h>

namespace platform::render {

SdlBitmap::~SdlBitmap() {
    SDL_FreeSurface(m_surface);
}

SdlGraphics::SdlGraphics() {
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
}

bool SdlGraphics::startFonts() {
    // At the first text, not at start: the font engine is not loaded before a frame needs it
    // (the splash has none). TTF_Init counts its callers, so each SdlGraphics may start and stop it.
    if (m_ttfTried) return m_ttfStarted;
    m_ttfTried = true;
    m_ttfStarted = TTF_Init() == 0;
    if (!m_ttfStarted) std::fprintf(stderr, "[UI] font engine failed: %s\n", TTF_GetError());
    return m_ttfStarted;
}

SdlGraphics::~SdlGraphics() {
    for (auto& [key, font] : m_fonts)
        if (font) TTF_CloseFont(font);
    m_fonts.clear();
    if (m_ttfStarted) TTF_Quit();
}

BitmapPtr SdlGraphics::loadBitmap(const std::string& fullPath) {
    SDL_Surface* loaded = IMG_Load(fullPath.c_str());
    if (!loaded) return nullptr;
    // One pixel layout for every picture, so the renderer never meets palettes or odd masks.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;
    return std::make_shared<SdlBitmap>(rgba);
}

std::string SdlGraphics::fontFile(const std::string& name) {
    if (auto it = m_files.find(name); it != m_files.end()) return it->second;
    std::string file;
    if (auto choice = m_resolver.resolve(name)) {
        file = choice->file;
        if (choice->isFallback && m_warnedNames.insert(name).second) {
            m_warnedUnknown = true;
            std::fprintf(stderr, "[UI] font not found: %s, using %s\n", name.c_str(), file.c_str());
        }
    } else if (m_warnedNames.insert(name).second) {
        std::fprintf(stderr, "[UI] font not found: %s, no font installed\n", name.c_str());
    }
    m_files.emplace(name, file);
    return file;
}

TTF_Font* SdlGraphics::font(const std::string& name, int pixelSize) {
    if (!startFonts()) return nullptr;
    if (pixelSize < 1) pixelSize = 1;
    const auto key = std::make_pair(name, pixelSize);
    if (auto it = m_fonts.find(key); it != m_fonts.end()) return it->second;
    const std::string file = fontFile(name);
    TTF_Font* opened = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixelSize);
    m_fonts.emplace(key, opened);
    return opened;
}

Size SdlGraphics::measureText(const std::string& utf8, const std::string& fontName, double size) {
    TTF_Font* f = font(fontName, static_cast<int>(std::lround(size)));
    if (!f) return {};
    int w = 0, h = 0;
    if (!utf8.empty() && TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) w = 0;
    return {static_cast<double>(w), static_cast<double>(TTF_FontHeight(f))};
}

} // namespace platform::render
