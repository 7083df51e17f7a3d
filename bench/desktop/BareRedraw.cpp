// The yardstick for the desktop CPU benchmark: an SDL window made the way the app makes its
// own, showing one full-screen picture. `--every-frame` redraws and presents it 60 times a
// second (what a naive frame loop costs); `--on-change` presents it once and then only waits
// for events, as a window does that presents only when something changed.
//
//   bare_redraw --picture resources/1280x800/ru/main/fon.jpg --every-frame
#include <cstdio>
#include <cstring>
#include <string>

#include <SDL.h>
#include <SDL_image.h>

int main(int argc, char** argv) {
    std::string picture;
    bool everyFrame = true;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--picture") && i + 1 < argc) picture = argv[++i];
        else if (!std::strcmp(argv[i], "--every-frame")) everyFrame = true;
        else if (!std::strcmp(argv[i], "--on-change")) everyFrame = false;
    }
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_DisplayMode desktop{};
    int w = 1280, h = 800;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
        // 90% of the desktop with the picture's shape, as the app sizes its window.
        const double scale = std::min(desktop.w * 0.9 / 1280.0, desktop.h * 0.9 / 800.0);
        w = int(1280 * scale);
        h = int(800 * scale);
    }
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (!renderer) return 1;
    SDL_Surface* surface = IMG_Load(picture.c_str());
    if (!surface) {
        std::fprintf(stderr, "bare_redraw: cannot load %s\n", picture.c_str());
        return 1;
    }
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    SDL_FreeSurface(surface);
    std::printf("ready\n");
    std::fflush(stdout);
    bool dirty = true;
    for (;;) {
        const Uint64 start = SDL_GetTicks64();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) return 0;
            if (event.type == SDL_WINDOWEVENT) dirty = true;
        }
        if (everyFrame || dirty) {
            SDL_RenderClear(renderer);
            SDL_RenderCopy(renderer, texture, nullptr, nullptr);
            SDL_RenderPresent(renderer);
            dirty = false;
        }
        const Uint64 spent = SDL_GetTicks64() - start;
        if (spent < 16) SDL_WaitEventTimeout(nullptr, int(16 - spent));
    }
}
