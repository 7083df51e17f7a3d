// The yardstick of the startup benchmark: the least an SDL program does to show one picture.
// SDL_Init, a window of the size the app would take for the picture, SDL's default renderer,
// the picture loaded with SDL_image, drawn and presented once. With `--window-surface` it draws
// into the window's own surface instead, without any renderer and without the OpenGL texture
// SDL would otherwise put behind that surface: the cheapest way SDL offers.
//
//   bare_sdl_window --picture build/resources/1280x800/ru/splash.jpg [--window-surface]
//
// It prints "first frame presented after N ms" (measured from the process start, as the app
// measures it), then holds the window as it is until standard input closes, so that whoever
// measures can look at it.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <SDL.h>
#include <SDL_image.h>
#include <unistd.h>

#include "platform/sdl/StartClock.h"
#include "platform/sdl/WindowFit.h"

namespace {

int fail(const char* what) {
    std::fprintf(stderr, "bare_sdl_window: %s: %s\n", what, SDL_GetError());
    return 1;
}

void waitForInputToClose() {
    char buffer[256];
    while (::read(0, buffer, sizeof buffer) > 0) {}
}

} // namespace

int main(int argc, char** argv) {
    std::string picture;
    bool windowSurface = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--picture") && i + 1 < argc) picture = argv[++i];
        else if (!std::strcmp(argv[i], "--window-surface")) windowSurface = true;
    }
    if (picture.empty()) {
        std::fprintf(stderr, "usage: bare_sdl_window --picture FILE [--window-surface]\n");
        return 2;
    }
    if (windowSurface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL_Init");
    SDL_Surface* image = IMG_Load(picture.c_str());
    if (!image) return fail("IMG_Load");
    SDL_DisplayMode desktop{};
    platform::sdl::PixelSize desktopSize{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) desktopSize = {desktop.w, desktop.h};
    const auto size = platform::sdl::fitWindow({image->w, image->h}, desktopSize);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                          size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return fail("SDL_CreateWindow");
    SDL_Renderer* renderer = nullptr;
    if (windowSurface) {
        SDL_Surface* surface = SDL_GetWindowSurface(window);
        if (!surface) return fail("SDL_GetWindowSurface");
        SDL_BlitScaled(image, nullptr, surface, nullptr);
        if (SDL_UpdateWindowSurface(window) != 0) return fail("SDL_UpdateWindowSurface");
    } else {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) return fail("SDL_CreateRenderer");
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, image);
        if (!texture) return fail("SDL_CreateTextureFromSurface");
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
    }
    const double presented = platform::sdl::msSinceProcessStart();
    std::printf("first frame presented after %.1f ms\n", presented);
    if (renderer) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        std::printf("renderer %s\n", info.name ? info.name : "?");
    } else {
        std::printf("renderer none (the window's surface)\n");
    }
    std::fflush(stdout);
    waitForInputToClose();
    SDL_FreeSurface(image);
    if (renderer) SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
