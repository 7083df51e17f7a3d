// Factory of display objects and the content area.
//
//   auto bg = display.newImage("1280x800/ru/main/fon.jpg");        // from the resources
//   auto thumb = display.newImage("ep1.ru.thumbnail.png", BaseDir::Documents);
//   if (!thumb) { ... }   // missing or undecodable file: null, never a crash
//
//   auto tile = display.newPicture("ep1.ru.thumbnail.png", BaseDir::Documents); // size only
//   display.load(*tile);      // decoded when it comes near the screen
//   display.unload(*tile);    // and let go of when it leaves
//
// New objects are detached; insert them into a group to show them.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/Group.h"
#include "platform/Image.h"
#include "platform/Rect.h"
#include "platform/ScrollView.h"
#include "platform/Stage.h"
#include "platform/Text.h"

namespace platform {

class Display {
public:
    Display(Graphics& graphics, Files& files, Stage& stage)
        : m_graphics(graphics), m_files(files), m_stage(stage) {}

    GroupPtr newGroup() { return Group::make(); }
    ImagePtr newImage(const std::string& path, BaseDir dir = BaseDir::Resources);
    // An image of the picture's size from its header alone, without its pixels; null when the
    // picture is missing or refused by the bounds.
    ImagePtr newPicture(const std::string& path, BaseDir dir = BaseDir::Resources);
    // Decodes an image's pixels (false when the file can no longer be decoded). Images of one
    // unchanged file share one bitmap while any of them holds it.
    bool load(Image& image);
    void unload(Image& image) { image.releaseBitmap(); }
    RectPtr newRect(double width, double height) { return Rect::make(width, height); }
    TextPtr newText(std::string text, std::string font, double size);
    ScrollViewPtr newScrollView(const ScrollViewOptions& options) { return ScrollView::make(m_stage, options); }

    Size measureText(const std::string& text, const std::string& font, double size) {
        return m_graphics.measureText(text, font, size);
    }
    // The width line layout works with (Graphics::advanceWidth): additive and linear in length.
    double advanceWidth(std::string_view text, const std::string& font, double size) {
        return m_graphics.advanceWidth(text, font, size);
    }
    void advanceOffsets(std::string_view text, const std::string& font, double size, std::vector<double>& offsets) {
        m_graphics.advanceOffsets(text, font, size, offsets);
    }
    Size contentSize() const { return m_stage.contentSize(); }
    Point contentCenter() const { return {contentSize().width / 2, contentSize().height / 2}; }
    Stage& stage() { return m_stage; }
    Graphics& graphics() { return m_graphics; }

private:
    std::string fullPathOf(const std::string& path, BaseDir dir) const;
    struct Shared {
        std::weak_ptr<Bitmap> bitmap;
        long long bytes = 0;
        long long modifiedNs = 0;
    };

    Graphics& m_graphics;
    std::map<std::string, Shared> m_shared; // by full path
    Files& m_files;
    Stage& m_stage;
};

} // namespace platform
