// SDL_ttf's functions, as the renderer and the dialogs call them, opened the first time a font is
// started (TTF_Init) rather than when the program loads: the splash has no text, so FreeType,
// HarfBuzz and the rest behind SDL_ttf wait until after the first frame. Each function here has
// the very prototype of SDL_ttf.h and hands on to the library's own.
//
// Without the library, TTF_Init fails with a message saying so and the rest do nothing, which
// callers already meet as "no font": text is measured as empty and not drawn.
#include <mutex>
#include <string>

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/SharedLibrary.h"

namespace {

struct TtfLibrary {
    decltype(&TTF_Init) init = nullptr;
    decltype(&TTF_Quit) quit = nullptr;
    decltype(&TTF_OpenFont) openFont = nullptr;
    decltype(&TTF_CloseFont) closeFont = nullptr;
    decltype(&TTF_FontHeight) fontHeight = nullptr;
    decltype(&TTF_SizeUTF8) sizeUTF8 = nullptr;
    decltype(&TTF_RenderUTF8_Blended) renderBlended = nullptr;
    decltype(&TTF_RenderUTF8_Blended_Wrapped) renderBlendedWrapped = nullptr;
    decltype(&TTF_SetFontWrappedAlign) setWrappedAlign = nullptr;
    decltype(&TTF_GlyphMetrics32) glyphMetrics = nullptr;
};

// Null until TTF_Init has opened it, and when it cannot be opened.
const TtfLibrary* opened = nullptr;
std::string openError;

const TtfLibrary* open() {
    static std::once_flag once;
    static TtfLibrary library;
    std::call_once(once, [] {
        using platform::bindSymbol;
        const auto result = platform::openLateLibrary({"libSDL2_ttf-2.0.so.0", "libSDL2_ttf.so"}, library, [](void* handle, TtfLibrary& l) {
            return bindSymbol(handle, "TTF_Init", l.init) && bindSymbol(handle, "TTF_Quit", l.quit) &&
                   bindSymbol(handle, "TTF_OpenFont", l.openFont) && bindSymbol(handle, "TTF_CloseFont", l.closeFont) &&
                   bindSymbol(handle, "TTF_FontHeight", l.fontHeight) && bindSymbol(handle, "TTF_SizeUTF8", l.sizeUTF8) &&
                   bindSymbol(handle, "TTF_RenderUTF8_Blended", l.renderBlended) &&
                   bindSymbol(handle, "TTF_RenderUTF8_Blended_Wrapped", l.renderBlendedWrapped) &&
                   bindSymbol(handle, "TTF_SetFontWrappedAlign", l.setWrappedAlign) &&
                   bindSymbol(handle, "TTF_GlyphMetrics32", l.glyphMetrics);
        });
        if (result == platform::LateLibrary::NotInstalled)
            openError = "the font library (SDL_ttf) is not installed";
        else if (result == platform::LateLibrary::Incomplete)
            openError = "the font library (SDL_ttf) lacks a function it needs";
        else
            opened = &library;
    });
    return opened;
}

} // namespace

extern "C" {

int TTF_Init(void) {
    if (const TtfLibrary* l = open()) return l->init();
    SDL_SetError("%s", openError.c_str());
    return -1;
}

void TTF_Quit(void) {
    if (opened) opened->quit();
}

TTF_Font* TTF_OpenFont(const char* file, int ptsize) {
    return opened ? opened->openFont(file, ptsize) : nullptr;
}

void TTF_CloseFont(TTF_Font* font) {
    if (opened) opened->closeFont(font);
}

int TTF_FontHeight(const TTF_Font* font) {
    return opened ? opened->fontHeight(font) : 0;
}

int TTF_SizeUTF8(TTF_Font* font, const char* text, int* w, int* h) {
    return opened ? opened->sizeUTF8(font, text, w, h) : -1;
}

SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font* font, const char* text, SDL_Color fg) {
    return opened ? opened->renderBlended(font, text, fg) : nullptr;
}

SDL_Surface* TTF_RenderUTF8_Blended_Wrapped(TTF_Font* font, const char* text, SDL_Color fg, Uint32 wrapLength) {
    return opened ? opened->renderBlendedWrapped(font, text, fg, wrapLength) : nullptr;
}

void TTF_SetFontWrappedAlign(TTF_Font* font, int align) {
    if (opened) opened->setWrappedAlign(font, align);
}

int TTF_GlyphMetrics32(TTF_Font* font, Uint32 ch, int* minx, int* maxx, int* miny, int* maxy, int* advance) {
    return opened ? opened->glyphMetrics(font, ch, minx, maxx, miny, maxy, advance) : -1;
}

} // extern "C"
