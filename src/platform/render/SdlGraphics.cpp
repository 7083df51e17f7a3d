#include "platform/render/SdlGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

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

namespace {

// Decodes one UTF-8 character at `i` and advances past it; a malformed sequence gives U+FFFD
// and moves one byte, as the font engine reads it.
inline char32_t nextCharacter(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0) extra = 1, c = b0 & 0x1F;
    else if ((b0 & 0xF0) == 0xE0) extra = 2, c = b0 & 0x0F;
    else if ((b0 & 0xF8) == 0xF0) extra = 3, c = b0 & 0x07;
    else {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return c;
}

} // namespace

void SdlGraphics::setPictureBounds(const PictureBounds& bounds, std::function<void(const std::string&)> onRefused) {
    m_bounds = bounds;
    m_onRefused = std::move(onRefused);
}

PictureCheck SdlGraphics::judge(const std::string& fullPath, int& fd) {
    // Non-blocking, so a pipe in a picture's place cannot hold the frame; regular files ignore it.
    fd = ::open(fullPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return {};
    const PictureCheck check = checkPicture(fd, m_bounds);
    if (check.verdict != PictureVerdict::Fits) {
        ::close(fd);
        fd = -1;
        const std::string line = refusalLine(fullPath, check, m_bounds);
        if (!line.empty()) {
            if (m_onRefused) m_onRefused(line);
            else std::fprintf(stderr, "%s\n", line.c_str());
        }
    }
    return check;
}

std::optional<Size> SdlGraphics::probePicture(const std::string& fullPath) {
    int fd = -1;
    const PictureCheck check = judge(fullPath, fd);
    if (fd >= 0) ::close(fd);
    if (check.verdict != PictureVerdict::Fits) return std::nullopt;
    return Size{static_cast<double>(check.width), static_cast<double>(check.height)};
}

BitmapPtr SdlGraphics::loadBitmap(const std::string& fullPath) {
    int fd = -1;
    const PictureCheck check = judge(fullPath, fd);
    if (fd < 0) return nullptr;
    // The decoder reads the descriptor that was judged, and only the format its header named:
    // a file that changed in between, or one that only looks like a PNG, gets no other decoder.
    FILE* file = ::fdopen(fd, "rb");
    if (!file) {
        ::close(fd);
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromFP(file, SDL_TRUE);
    if (!rw) {
        std::fclose(file);
        return nullptr;
    }
    SDL_Surface* loaded = check.format == PictureFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!loaded) return nullptr;
    if (loaded->w != check.width || loaded->h != check.height) {
        SDL_FreeSurface(loaded);
        return nullptr;
    }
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

std::int32_t SdlGraphics::advanceOf(TTF_Font* font, Advances& table, char32_t c) {
    constexpr std::int32_t kUnknown = -1;
    std::int32_t* slot = nullptr;
    if (c < 0x10000) {
        auto& page = table.pages[c >> 8];
        if (!page) {
            page = std::make_unique<std::array<std::int32_t, 256>>();
            page->fill(kUnknown);
        }
        slot = &(*page)[c & 0xFF];
        if (*slot != kUnknown) return *slot;
    } else if (auto it = table.beyond.find(c); it != table.beyond.end()) {
        return it->second;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(font, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) != 0) advance = 0;
    // Characters the font engine skips take no room.
    if (c == 0xFEFF || c == 0xFFFE) advance = 0;
    if (slot) *slot = advance;
    else table.beyond.emplace(c, advance);
    return advance;
}

SdlGraphics::Advances* SdlGraphics::advancesFor(const std::string& fontName, double size, TTF_Font*& f) {
    const int pixelSize = std::max(1, static_cast<int>(std::lround(size)));
    // Layout asks again and again in one font: the last font's table is at hand without a search.
    if (!m_lastAdvances || m_lastAdvanceSize != pixelSize || m_lastAdvanceFont != fontName) {
        m_lastAdvanceFontHandle = font(fontName, pixelSize);
        m_lastAdvances = &m_advances[{fontName, pixelSize}];
        m_lastAdvanceFont = fontName;
        m_lastAdvanceSize = pixelSize;
    }
    f = m_lastAdvanceFontHandle;
    return f ? m_lastAdvances : nullptr;
}

template <class Each>
std::int64_t SdlGraphics::walkAdvances(std::string_view utf8, TTF_Font* f, Advances& table, Each each) {
    std::int64_t width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        // Plain ASCII is most of every text: its look-up needs no decoding.
        const char32_t c = b < 0x80 ? (++i, b) : nextCharacter(utf8, i);
        const std::int32_t* known = nullptr;
        if (c < 0x10000)
            if (const auto* page = table.pages[c >> 8].get(); page && (*page)[c & 0xFF] >= 0) known = &(*page)[c & 0xFF];
        width += known ? *known : advanceOf(f, table, c);
        each(i, width);
    }
    return width;
}

double SdlGraphics::advanceWidth(std::string_view utf8, const std::string& fontName, double size) {
    TTF_Font* f = nullptr;
    Advances* table = advancesFor(fontName, size, f);
    if (!table || utf8.empty()) return 0;
    return static_cast<double>(walkAdvances(utf8, f, *table, [](std::size_t, std::int64_t) {}));
}

void SdlGraphics::advanceOffsets(std::string_view utf8, const std::string& fontName, double size,
                                 std::vector<double>& offsets) {
    offsets.assign(utf8.size() + 1, 0);
    TTF_Font* f = nullptr;
    Advances* table = advancesFor(fontName, size, f);
    if (!table) return;
    std::size_t filled = 0;
    walkAdvances(utf8, f, *table, [&](std::size_t after, std::int64_t width) {
        // The bytes inside the character keep the width before it.
        for (std::size_t k = filled + 1; k < after; ++k) offsets[k] = offsets[filled];
        offsets[after] = static_cast<double>(width);
        filled = after;
    });
}

Size SdlGraphics::measureText(const std::string& utf8, const std::string& fontName, double size) {
    TTF_Font* f = font(fontName, static_cast<int>(std::lround(size)));
    if (!f) return {};
    int w = 0, h = 0;
    if (!utf8.empty() && TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0) w = 0;
    return {static_cast<double>(w), static_cast<double>(TTF_FontHeight(f))};
}

} // namespace platform::render
