// Pictures load into one RGBA layout whatever the file's own, and a bad file is a null result.
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>
#include <string>

#include <unistd.h>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "platform/render/SdlGraphics.h"

using platform::render::SdlBitmap;
using platform::render::SdlGraphics;

// Runs a test inside a scratch directory that SetUp creates and TearDown removes with its
// contents. Tests write picture files there, hand their full paths to an SdlGraphics and check the
// result it gives back. PictureBoundsFiles builds on the same directory and adds helpers that
// write PNG, JPEG and raw files.
class BitmapFiles : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time out of one another's files;
        // tests within one process take turns, so they can share the name.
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
    // Three different values, so swapped channels show up: with red and blue exchanged, px[0]
    // would read 30.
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
    // RGBA32 names the order of bytes in memory whatever the machine's endianness, which is why
    // the bytes can be indexed as R, G, B, A below.
    EXPECT_EQ(sdl->surface()->format->format, SDL_PIXELFORMAT_RGBA32);
    const auto* px = static_cast<const Uint8*>(sdl->surface()->pixels);
    EXPECT_EQ(px[0], 10);
    EXPECT_EQ(px[1], 200);
    EXPECT_EQ(px[2], 30);
    // The saved picture has no alpha of its own, so the conversion has to fill it in as opaque.
    EXPECT_EQ(px[3], 255);
}

TEST_F(BitmapFiles, MissingOrDamagedFileGivesNull) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before loadBitmap looks for them.
    std::ofstream(path("broken.png")) << "not a picture";
    SdlGraphics graphics;
    EXPECT_EQ(graphics.loadBitmap(path("absent.png")), nullptr);
    EXPECT_EQ(graphics.loadBitmap(path("broken.png")), nullptr);
}

// Every picture is judged by its header before it is decoded: PNG and JPEG within the bounds
// load, anything else is refused with a console line and never reaches a decoder.
class PictureBoundsFiles : public BitmapFiles {
protected:
    std::string savePng(const char* name, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 1, 2, 3, 255));
        IMG_SavePNG(s, path(name).c_str());
        SDL_FreeSurface(s);
        return path(name);
    }
    std::string saveJpeg(const char* name, int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 90, 20, 200));
        IMG_SaveJPG(s, path(name).c_str(), 80);
        SDL_FreeSurface(s);
        return path(name);
    }
    std::string write(const char* name, const std::string& bytes) {
        std::ofstream(path(name), std::ios::binary) << bytes;
        return path(name);
    }
};

TEST_F(PictureBoundsFiles, AHeaderOverTheBoundsOrOfAnotherFormatIsRefusedBeforeDecoding) {
    const std::string png = savePng("a.png", 30, 20);
    const std::string jpeg = saveJpeg("b.jpg", 33, 17);
    std::string pngBytes;
    {
        std::ifstream in(png, std::ios::binary);
        pngBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A JPEG that only starts like one: thousands of empty segments before any frame header.
    std::string endlessJpeg("\xFF\xD8", 2);
    // The explicit length is needed because the text holds a zero byte, where a plain C string
    // would end. Each segment is a comment marker and a length of 2, which counts just the length
    // field itself, so 5000 of them make 20000 bytes without a frame header.
    for (int i = 0; i < 5000; ++i) endlessJpeg += std::string("\xFF\xFE\x00\x02", 4);
    // A PNG's signature and header chunk take 8 + 25 = 33 bytes, so the first 40 keep the size
    // readable and the filler ruins what follows.
    const std::string broken = write("broken.png", pngBytes.substr(0, 40) + std::string(200, 'x'));
    SDL_Surface* bmp = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_SaveBMP(bmp, path("c.bmp").c_str());
    SDL_FreeSurface(bmp);

    struct Case {
        const char* what;
        std::string file;
        platform::PictureBounds bounds;
        std::optional<platform::Size> size; // none: refused
        const char* line;                    // the refusal's console line, if any
    };
    // Default limits; a case that sets one limit leaves the others at these values, hence the 4096
    // in the expected lines.
    const platform::PictureBounds roomy{};
    const Case cases[] = {
        {"a PNG within the bounds", png, roomy, platform::Size{30, 20}, nullptr},
        {"a JPEG within the bounds", jpeg, roomy, platform::Size{33, 17}, nullptr},
        {"a PNG too wide", png, {.maxWidth = 29}, std::nullopt, "a.png (30x20 пикселей, предел 29x4096)"},
        {"a JPEG too high", jpeg, {.maxHeight = 16}, std::nullopt, "b.jpg (33x17 пикселей, предел 4096x16)"},
        {"a file too large", png, {.maxFileBytes = 10}, std::nullopt, "байт, предел 10)"},
        {"a BMP", path("c.bmp"), roomy, std::nullopt, "c.bmp не PNG и не JPEG"},
        {"a signature alone", write("sig.png", pngBytes.substr(0, 8)), roomy, std::nullopt, "не PNG и не JPEG"},
        {"a JPEG of endless segments", write("e.jpg", endlessJpeg), roomy, std::nullopt, "не PNG и не JPEG"},
        {"a missing file", path("absent.png"), roomy, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new graphics for each case, so neither the bounds nor the line sink of the previous
        // one carries over.
        SdlGraphics graphics;
        std::vector<std::string> lines;
        graphics.setPictureBounds(c.bounds, [&](const std::string& line) { lines.push_back(line); });
        const auto probed = graphics.probePicture(c.file);
        const auto bitmap = graphics.loadBitmap(c.file);
        ASSERT_EQ(probed.has_value(), c.size.has_value());
        EXPECT_EQ(bitmap != nullptr, c.size.has_value());
        if (c.size) {
            EXPECT_EQ(probed->width, c.size->width);
            EXPECT_EQ(probed->height, c.size->height);
            EXPECT_EQ(bitmap->pixelWidth(), c.size->width);
        }
        // A missing file has no size and no line either: it lands in the else branch together with
        // the accepted pictures.
        if (c.line) {
            ASSERT_EQ(lines.size(), 2u) << "one line for the probe, one for the load";
            EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
            // Searching backwards from position 0 can match at the very start alone, which makes
            // this a prefix check.
            EXPECT_EQ(lines[0].rfind("[UI] картинка отклонена: ", 0), 0u) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
    // A header that passes over pixels that do not decode: its size is known, its pixels are not.
    SdlGraphics graphics;
    EXPECT_TRUE(graphics.probePicture(broken));
    EXPECT_EQ(graphics.loadBitmap(broken), nullptr);
}
