// Screenshots written by the fast PNG writer read back as the very pixels that were drawn, at
// every size its slicing meets (one row, fewer rows than a slice, rows that do not divide evenly).
#include <filesystem>
#include <cstring>
#include <random>
#include <string>

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/render/FastPng.h"

namespace {

SDL_Surface* noise(int w, int h, unsigned seed) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = static_cast<Uint8*>(s->pixels) + y * s->pitch + x * 4;
            // Smooth areas and noise, so both the filter and the compressor have work.
            const bool smooth = (x / 16 + y / 16) % 2 == 0;
            p[0] = smooth ? static_cast<Uint8>(x) : static_cast<Uint8>(random());
            p[1] = smooth ? static_cast<Uint8>(y) : static_cast<Uint8>(random());
            p[2] = static_cast<Uint8>(random() & 0x0F);
            p[3] = 255;
        }
    return s;
}

} // namespace

TEST(FastPng, ReadsBackAsTheSamePixels) {
    const std::string dir = std::filesystem::temp_directory_path() / ("lumetta-fastpng-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        int w, h;
    };
    const Case cases[] = {{1, 1}, {5, 3}, {800, 31}, {854, 480}, {1280, 800}, {333, 257}};
    for (const auto& c : cases) {
        SDL_Surface* drawn = noise(c.w, c.h, static_cast<unsigned>(c.w * 7 + c.h));
        const std::string path = dir + "/shot.png";
        ASSERT_TRUE(platform::render::writeFastPng(drawn, path)) << c.w << "x" << c.h;
        SDL_Surface* loaded = IMG_Load(path.c_str());
        ASSERT_NE(loaded, nullptr) << c.w << "x" << c.h << ": " << IMG_GetError();
        SDL_Surface* read = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        ASSERT_EQ(read->w, c.w);
        ASSERT_EQ(read->h, c.h);
        int differing = 0;
        for (int y = 0; y < c.h; ++y)
            differing += std::memcmp(static_cast<Uint8*>(read->pixels) + y * read->pitch,
                                     static_cast<Uint8*>(drawn->pixels) + y * drawn->pitch, c.w * 4) != 0;
        EXPECT_EQ(differing, 0) << c.w << "x" << c.h << ": rows that differ";
        SDL_FreeSurface(read);
        SDL_FreeSurface(loaded);
        SDL_FreeSurface(drawn);
    }
    SDL_Surface* one = noise(4, 4, 1);
    EXPECT_FALSE(platform::render::writeFastPng(one, dir + "/no/such/dir/shot.png")) << "a file that cannot be made";
    SDL_FreeSurface(one);
    std::filesystem::remove_all(dir);
}
