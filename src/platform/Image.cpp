#include "platform/Image.h"

namespace platform {

std::shared_ptr<Image> Image::make(BitmapPtr bitmap, std::string path) {
    if (!bitmap) return nullptr;
    return std::shared_ptr<Image>(new Image(std::move(bitmap), std::move(path)));
}

Image::Image(BitmapPtr bitmap, std::string path)
    : DisplayObject(ObjectKind::Image), m_bitmap(std::move(bitmap)), m_path(std::move(path)) {
    // Full resolution: one pixel of the file is one content unit.
    setIntrinsicSize(m_bitmap->pixelWidth(), m_bitmap->pixelHeight());
}

} // namespace platform
