#include "platform/Display.h"

#include <sys/stat.h>

namespace platform {

namespace {

// What tells one version of a file from the next: a picture downloaded again under its old
// name must not be shown from the old pixels.
bool fileStamp(const std::string& path, long long& bytes, long long& modifiedNs) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    bytes = st.st_size;
    modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return true;
}

} // namespace

std::string Display::fullPathOf(const std::string& path, BaseDir dir) const {
    return path.front() == '/' ? path : m_files.path(path, dir);
}

ImagePtr Display::newImage(const std::string& path, BaseDir dir) {
    if (path.empty()) return nullptr;
    const std::string fullPath = fullPathOf(path, dir);
    BitmapPtr bitmap = m_graphics.loadBitmap(fullPath);
    if (!bitmap) return nullptr;
    return Image::make(std::move(bitmap), fullPath);
}

ImagePtr Display::newPicture(const std::string& path, BaseDir dir) {
    if (path.empty()) return nullptr;
    const std::string fullPath = fullPathOf(path, dir);
    const auto size = m_graphics.probePicture(fullPath);
    if (!size) return nullptr;
    return Image::makeUnloaded(static_cast<int>(size->width), static_cast<int>(size->height), fullPath);
}

bool Display::load(Image& image) {
    if (image.isLoaded()) return true;
    long long bytes = 0, modifiedNs = 0;
    if (!fileStamp(image.path(), bytes, modifiedNs)) return false;
    if (auto it = m_shared.find(image.path()); it != m_shared.end()) {
        if (it->second.bytes == bytes && it->second.modifiedNs == modifiedNs)
            if (BitmapPtr shared = it->second.bitmap.lock()) return image.setBitmap(std::move(shared));
        m_shared.erase(it);
    }
    BitmapPtr bitmap = m_graphics.loadBitmap(image.path());
    if (!bitmap || !image.setBitmap(bitmap)) return false;
    // Entries outlive their bitmaps only until the map grows: then the dead ones go.
    if (m_shared.size() >= 256)
        std::erase_if(m_shared, [](const auto& entry) { return entry.second.bitmap.expired(); });
    m_shared[image.path()] = {bitmap, bytes, modifiedNs};
    return true;
}

TextPtr Display::newText(std::string text, std::string font, double size) {
    return Text::make(m_graphics, std::move(text), std::move(font), size);
}

} // namespace platform
