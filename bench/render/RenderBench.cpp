// How much a full screen costs the software renderer at 1280x800: sixty images, texts and
// rectangles, each with a transition running, against drawing the background picture alone.
// Each iteration is one frame: the runtime advances the transitions, then the tree is drawn.
#include <cmath>
#include <filesystem>
#include <string>

#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include "platform/headless/HeadlessBackend.h"

using namespace platform;
using platform::headless::HeadlessBackend;

namespace {

// A picture with detail in it, so scaling and blending do real work.
std::string writePicture(const std::string& dir, const char* name, int w, int h, bool withAlpha) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<Uint32*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Uint8 a = withAlpha ? static_cast<Uint8>(std::hypot(x - w / 2.0, y - h / 2.0) < w / 2.0 ? 255 : 0) : 255;
            px[y * (s->pitch / 4) + x] = SDL_MapRGBA(s->format, static_cast<Uint8>(x * 255 / w),
                                                     static_cast<Uint8>(y * 255 / h), static_cast<Uint8>((x ^ y) & 255), a);
        }
    const std::string path = dir + "/" + name;
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

struct Scene {
    HeadlessBackend backend{{.contentSize = {1280, 800}, .screenWidth = 1280, .screenHeight = 800}};
    std::string resources = backend.files().directory(BaseDir::Resources);

    Scene() {
        writePicture(resources, "fon.png", 1280, 800, false);
        auto background = backend.display().newImage("fon.png");
        background->setAnchor(Anchor::TopLeft);
        backend.stage().root().insert(background);
    }

    void addBusyScreen() {
        writePicture(resources, "sprite.png", 160, 160, true);
        auto& root = backend.stage().root();
        auto& transitions = backend.runtime().transitions();
        for (int i = 0; i < 60; ++i) {
            const double x = 80 + (i % 10) * 120, y = 80 + (i / 10) * 120;
            DisplayObjectPtr object;
            switch (i % 3) {
            case 0: object = backend.display().newImage("sprite.png"); break;
            case 1: object = backend.display().newText("Мультик номер " + std::to_string(i), "Rotonda Bold", 22); break;
            default: {
                auto r = backend.display().newRect(100, 70);
                r->setFill(Color{static_cast<std::uint8_t>(i * 4), 120, 200, 200});
                object = r;
            }
            }
            object->setPosition(x, y);
            root.insert(object);
            // Long transitions, so every measured frame has all sixty moving.
            transitions.to(object, {.x = x + 40, .alpha = 0.3, .rotation = 45.0 * (i % 4), .xScale = 1.2,
                                    .time = 1e9});
        }
    }
};

void frameAndDraw(benchmark::State& state, Scene& scene) {
    scene.backend.render(); // textures made before timing starts
    for (auto _ : state) {
        scene.backend.frame();
        scene.backend.render();
    }
}

void BM_BackgroundOnly(benchmark::State& state) {
    Scene scene;
    frameAndDraw(state, scene);
}

void BM_SixtyElementsWithTransitions(benchmark::State& state) {
    Scene scene;
    scene.addBusyScreen();
    frameAndDraw(state, scene);
}

} // namespace

BENCHMARK(BM_BackgroundOnly)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SixtyElementsWithTransitions)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
