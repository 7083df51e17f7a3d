// Pictures load into one RGBA layout whatever the file's own, and a bad file is a null result.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/render/SdlGraphics.h"

using platform::render::SdlBitmap;
using platform::render::SdlGraphics;

class BitmapFiles : public testing::Test {
protected:
    void SetUp() override {
        m_dir = std::filesystem::temp_directory_path() / ("lumetta-bitmaps-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::string path(const char* name) const { return (m_dir / name).string(); }
    std::filesystem::path m_dir;
};

TEST_F(BitmapFiles, PngOfAnyLayoutLoadsAsRgba) {
    // A 24-bit BGR file: the loader must hand the renderer RGBA all the same.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 30, 20, 24, SDL_PIXELFORMAT_BGR24);
    ASSERT_NE(s, nullptr);
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 10, 200, 30));
    ASSERT_EQ(IMG_SavePNG(s, path("pic.png").c_str()), 0);
    SDL_FreeSurface(s);

    SdlGraphics graphics;
    auto bitmap = graphics.loadBitmap(path("pic.png"));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->pixelWidth(), 30);
    EXPECT_EQ(bitmap->pixelHeight(), 20);
    auto* sdl = dynamic_cast<SdlBitmap*>(bitmap.get());
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ(sdl->surface()->format->format, SDL_PIXELFORMAT_RGBA32);
    const auto* px = static_cast<const Uint8*>(sdl->surface()->pixels);
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[1], 200);
    EXPECT_EQ(px[2], 30);
    EXPECT_EQ(px[3], 255);
}

TEST_F(BitmapFiles, MissingOrDamagedFileGivesNull) {
    std::ofstream(path("broken.png")) << "not a picture";
    SdlGraphics graphics;
    EXPECT_EQ(graphics.loadBitmap(path("absent.png")), nullptr);
    EXPECT_EQ(graphics.loadBitmap(path("broken.png")), nullptr);
}
