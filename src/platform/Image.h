// A picture at its full resolution: one pixel of the file is one content unit until the
// image is scaled or given another width or height (then the picture stretches).
#pragma once

#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/DisplayObject.h"

namespace platform {

class Image : public DisplayObject {
public:
    // Made by Display::newImage, which loads the bitmap; never made without one.
    static std::shared_ptr<Image> make(BitmapPtr bitmap, std::string path);

    const BitmapPtr& bitmap() const { return m_bitmap; }
    const std::string& path() const { return m_path; } // full path it was loaded from

private:
    Image(BitmapPtr bitmap, std::string path);
    BitmapPtr m_bitmap;
    std::string m_path;
};

using ImagePtr = std::shared_ptr<Image>;

} // namespace platform
