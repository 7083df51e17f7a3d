/*
 * Builds images with or without pixels and lets the pixels be swapped later, while the pixel size
 * fixed at construction stays. A change of bitmap bumps the revision; a call that changes nothing
 * does not.
 */
#include "platform/Image.h"

namespace platform {

std::shared_ptr<Image> Image::make(BitmapPtr bitmap, std::string path) {
    if (!bitmap) return nullptr;
    // Read before the move below: argument order is unspecified, so the pointer could already be
    // empty there.
    const int w = bitmap->pixelWidth(), h = bitmap->pixelHeight();
    return std::shared_ptr<Image>(new Image(std::move(bitmap), w, h, std::move(path)));
}

std::shared_ptr<Image> Image::makeUnloaded(int pixelWidth, int pixelHeight, std::string path) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
    return std::shared_ptr<Image>(new Image(nullptr, pixelWidth, pixelHeight, std::move(path)));
}

Image::Image(BitmapPtr bitmap, int pixelWidth, int pixelHeight, std::string path)
    : DisplayObject(ObjectKind::Image), m_bitmap(std::move(bitmap)), m_pixelWidth(pixelWidth),
      m_pixelHeight(pixelHeight), m_path(std::move(path)) {
    // Full resolution: one pixel of the file is one content unit.
    setIntrinsicSize(m_pixelWidth, m_pixelHeight);
}

bool Image::setBitmap(BitmapPtr bitmap) {
    // The size must match because the intrinsic size was set from it once.
    if (!bitmap || bitmap->pixelWidth() != m_pixelWidth || bitmap->pixelHeight() != m_pixelHeight) return false;
    if (bitmap == m_bitmap) return true;
    m_bitmap = std::move(bitmap);
    touchRevision(); // what it draws changed
    return true;
}

void Image::releaseBitmap() {
    if (!m_bitmap) return;
    m_bitmap.reset();
    touchRevision();
}

} // namespace platform
