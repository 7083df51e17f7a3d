#include "platform/Display.h"

namespace platform {

ImagePtr Display::newImage(const std::string& path, BaseDir dir) {
    if (path.empty()) return nullptr;
    const std::string fullPath = path.front() == '/' ? path : m_files.path(path, dir);
    BitmapPtr bitmap = m_graphics.loadBitmap(fullPath);
    if (!bitmap) return nullptr;
    return Image::make(std::move(bitmap), fullPath);
}

TextPtr Display::newText(std::string text, std::string font, double size) {
    return Text::make(m_graphics, std::move(text), std::move(font), size);
}

} // namespace platform
