// The baseline for the startup benchmark: an SDL window and renderer made the way the app makes
// them, cleared and presented once; prints how long after the process began that happened.
#include <cstdio>

#include <SDL.h>

#include "platform/sdl/StartClock.h"

int main(int, char**) {
    const double mainBegan = platform::sdl::msSinceProcessStart();
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 800,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "bare_sdl_window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    const double presented = platform::sdl::msSinceProcessStart();
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    std::printf("main began after %.1f ms\n", mainBegan);
    std::printf("renderer %s\n", info.name ? info.name : "?");
    std::printf("first frame presented after %.1f ms\n", presented);
    std::fflush(stdout);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
