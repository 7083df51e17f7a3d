// What the display tree needs from a backend to make pictures and texts: decoding an image
// file and measuring a text in a font. Both backends implement it with SDL_image and SDL_ttf,
// so headless tests measure with the same fonts that the desktop draws.
//
// Every picture is judged by its header before it is decoded (platform/PictureHeader.h): one
// larger than the bounds, or neither PNG nor JPEG, is refused as if it were missing, with a
// console line through onRefused.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Geometry.h"
#include "platform/PictureHeader.h"

namespace platform {

class Graphics {
public:
    virtual ~Graphics() = default;
    // Null when the file is missing, cannot be decoded, or is refused by the bounds.
    virtual BitmapPtr loadBitmap(const std::string& fullPath) = 0;
    // The pixel size a picture's header gives, when the picture fits the bounds; none when it
    // is missing or refused. Nothing is decoded, so this costs a read of a few bytes.
    virtual std::optional<Size> probePicture(const std::string& fullPath) {
        const BitmapPtr bitmap = loadBitmap(fullPath);
        if (!bitmap) return std::nullopt;
        return Size{static_cast<double>(bitmap->pixelWidth()), static_cast<double>(bitmap->pixelHeight())};
    }
    virtual void setPictureBounds(const PictureBounds& bounds, std::function<void(const std::string& line)> onRefused) {
        (void)bounds;
        (void)onRefused;
    }

    // Size of one line of text in content units, as it is drawn. An empty or unknown font
    // name falls back to the system font (an unknown one is logged once).
    virtual Size measureText(const std::string& utf8, const std::string& font, double size) = 0;
    // The width a line layout uses: the sum of the characters' advances, so the width of a
    // joined text is the sum of its parts' and a long text costs one table look-up per
    // character. Within a few units of measureText (it leaves out kerning).
    virtual double advanceWidth(const std::string& utf8, const std::string& font, double size) {
        return measureText(utf8, font, size).width;
    }
};

} // namespace platform
