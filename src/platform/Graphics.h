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
#include <string_view>
#include <vector>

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
    virtual double advanceWidth(std::string_view utf8, const std::string& font, double size) {
        return measureText(std::string(utf8), font, size).width;
    }
    // The advance width of every prefix of the text, in one pass: offsets[i] is the width of
    // the first i bytes (a byte inside a character counts with the character before it), so
    // the width of any stretch is the difference of two entries. `offsets` gets size() + 1
    // entries.
    virtual void advanceOffsets(std::string_view utf8, const std::string& font, double size,
                                std::vector<double>& offsets) {
        offsets.assign(utf8.size() + 1, 0);
        std::size_t start = 0;
        double width = 0;
        for (std::size_t i = 1; i <= utf8.size(); ++i) {
            if (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
            width += advanceWidth(utf8.substr(start, i - start), font, size);
            for (std::size_t k = start + 1; k <= i; ++k) offsets[k] = k == i ? width : offsets[start];
            start = i;
        }
    }
};

} // namespace platform
