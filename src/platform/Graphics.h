// What the display tree needs from a backend to make pictures and texts: decoding an image
// file and measuring a text in a font. Both backends implement it with SDL_image and SDL_ttf,
// so headless tests measure with the same fonts that the desktop draws.
#pragma once

#include <string>

#include "platform/Bitmap.h"
#include "platform/Geometry.h"

namespace platform {

class Graphics {
public:
    virtual ~Graphics() = default;
    // Null when the file is missing or cannot be decoded.
    virtual BitmapPtr loadBitmap(const std::string& fullPath) = 0;
    // Size of one line of text in content units. An empty or unknown font name falls back to
    // the system font (an unknown one is logged once).
    virtual Size measureText(const std::string& utf8, const std::string& font, double size) = 0;
};

} // namespace platform
