// What a picture file says about itself before a single pixel is decoded: its format and its
// size in pixels, read from the PNG IHDR chunk or the JPEG frame header. A picture from the
// network is judged by this, so a file of a few hundred kilobytes that would decode into
// gigabytes is turned away before the decoder allocates anything.
//
//   const auto check = checkPicture(path, {.maxWidth = 4096, .maxHeight = 4096, .maxFileBytes = 16 << 20});
//   if (check.verdict != PictureVerdict::Fits) log(describe(check, bounds));
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// The largest picture the app decodes. A setting of the build (resources/settings.json).
struct PictureBounds {
    int maxWidth = 4096;
    int maxHeight = 4096;
    std::int64_t maxFileBytes = 16LL << 20;
};

enum class PictureFormat { Png, Jpeg };

enum class PictureVerdict {
    Fits,
    Missing,      // no such file, or not a regular file that can be read
    NotAPicture,  // neither PNG nor JPEG, or a header that names no size
    TooManyBytes, // the file is larger than maxFileBytes
    TooManyPixels // wider or higher than the bounds
};

struct PictureCheck {
    PictureVerdict verdict = PictureVerdict::Missing;
    PictureFormat format = PictureFormat::Png;
    int width = 0;
    int height = 0;
    std::int64_t fileBytes = 0;
};

PictureCheck checkPicture(const std::string& fullPath, const PictureBounds& bounds);
// The same for a file already open (read with pread, so its offset stays where it was): a
// decoder given the same descriptor afterwards reads the very file that was judged.
PictureCheck checkPicture(int fd, const PictureBounds& bounds);

// The console line for a refused picture (empty for Fits and Missing, which are not refusals):
// the file's name without its folder, and what was over which bound.
std::string refusalLine(const std::string& fullPath, const PictureCheck& check, const PictureBounds& bounds);

} // namespace platform
