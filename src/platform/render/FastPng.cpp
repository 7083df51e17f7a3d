#include "platform/render/FastPng.h"

#include <csetjmp>
#include <cstdio>
#include <vector>

#include <png.h>
#include <zlib.h>

namespace platform::render {

namespace {

struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

// libpng reports errors by longjmp, so this frame holds nothing with a destructor that runs late.
bool writeRgba(SDL_Surface* rgba, std::FILE* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(rgba->h));
    for (int y = 0; y < rgba->h; ++y)
        rows[static_cast<std::size_t>(y)] = static_cast<png_bytep>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, Z_BEST_SPEED);
    // The "up" filter alone keeps most of the size gain of adaptive filtering at a fraction of its cost.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba->w), static_cast<png_uint_32>(rgba->h), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

bool writeFastPng(SDL_Surface* source, const std::string& path) {
    if (!source) return false;
    SDL_Surface* rgba = source->format->format == SDL_PIXELFORMAT_RGBA32
                            ? source
                            : SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    struct SurfaceOwner {
        SDL_Surface* s;
        bool owned;
        ~SurfaceOwner() {
            if (owned) SDL_FreeSurface(s);
        }
    } owner{rgba, rgba != source};

    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    FileCloser closer{file};
    return writeRgba(rgba, file) && std::fflush(file) == 0;
}

} // namespace platform::render
