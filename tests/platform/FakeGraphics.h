// Test doubles for the core: bitmaps of a given size, a fixed-width text measure, and
// directories with fixed names. Nothing is read from disk.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Graphics.h"

namespace platform::fakes {

class FakeBitmap : public Bitmap {
public:
    FakeBitmap(int w, int h) : m_w(w), m_h(h) {}
    int pixelWidth() const override { return m_w; }
    int pixelHeight() const override { return m_h; }

private:
    int m_w, m_h;
};

// Every glyph is half the font size wide and a line is the font size high.
class FakeGraphics : public Graphics {
public:
    void addPicture(const std::string& fullPath, int w, int h) { m_pictures[fullPath] = {w, h}; }

    BitmapPtr loadBitmap(const std::string& fullPath) override {
        loaded.push_back(fullPath);
        auto it = m_pictures.find(fullPath);
        if (it == m_pictures.end()) return nullptr;
        return std::make_shared<FakeBitmap>(it->second.first, it->second.second);
    }

    Size measureText(const std::string& utf8, const std::string&, double size) override {
        std::size_t glyphs = 0;
        for (unsigned char c : utf8)
            if ((c & 0xC0) != 0x80) ++glyphs; // count code points, not bytes
        return {static_cast<double>(glyphs) * size / 2, size};
    }

    std::vector<std::string> loaded;

private:
    std::map<std::string, std::pair<int, int>> m_pictures;
};

class FakeFiles : public Files {
public:
    std::string directory(BaseDir dir) const override {
        switch (dir) {
        case BaseDir::Documents: return "/docs";
        case BaseDir::Temporary: return "/tmp-app";
        case BaseDir::Resources: break;
        }
        return "/res";
    }
    bool excludeFromBackup(const std::string&) override { return true; }
};

} // namespace platform::fakes
