// A picture at its full resolution: one pixel of the file is one content unit until the
// image is scaled or given another width or height (then the picture stretches).
//
// An image may stand without its pixels: one made from a picture's header (Display::newPicture)
// has the picture's size, takes touches and lays out like any other, and draws nothing until
// its bitmap is given (Display::load); releaseBitmap() lets go of the pixels again, keeping the
// size. That is how a long list keeps only the pictures near the screen in memory.
#pragma once

#include <memory>
#include <string>

#include "platform/Bitmap.h"
#include "platform/DisplayObject.h"

namespace platform {

class Image : public DisplayObject {
public:
    // Made by Display::newImage, which loads the bitmap; null without one.
    static std::shared_ptr<Image> make(BitmapPtr bitmap, std::string path);
    // Made by Display::newPicture: the size of the picture, no pixels yet.
    static std::shared_ptr<Image> makeUnloaded(int pixelWidth, int pixelHeight, std::string path);

    const BitmapPtr& bitmap() const { return m_bitmap; } // null while unloaded
    const std::string& path() const { return m_path; }   // full path it was loaded from
    int pixelWidth() const { return m_pixelWidth; }
    int pixelHeight() const { return m_pixelHeight; }

    bool isLoaded() const { return m_bitmap != nullptr; }
    // False (and nothing changes) for a bitmap of another size than the image's picture.
    bool setBitmap(BitmapPtr bitmap);
    void releaseBitmap();

private:
    Image(BitmapPtr bitmap, int pixelWidth, int pixelHeight, std::string path);
    BitmapPtr m_bitmap;
    int m_pixelWidth;
    int m_pixelHeight;
    std::string m_path;
};

using ImagePtr = std::shared_ptr<Image>;

} // namespace platform
