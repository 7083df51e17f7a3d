// A single line of UTF-8 text in a font at a size. Its width and height are measured with
// the real font, so layout code can rely on them (line wrapping measures candidates this way).
#pragma once

#include <memory>
#include <string>

#include "platform/DisplayObject.h"

namespace platform {

class Graphics;

class Text : public DisplayObject {
public:
    // Made by Display::newText. An empty font name means the system font.
    static std::shared_ptr<Text> make(Graphics& graphics, std::string text, std::string font, double size);

    const std::string& text() const { return m_text; }
    void setText(std::string text); // re-measures
    const std::string& font() const { return m_font; }
    double size() const { return m_size; }
    const Color& color() const { return m_color; }
    void setColor(Color color);

    void setWidth(double) override {}  // follows the text
    void setHeight(double) override {}

private:
    Text(Graphics& graphics, std::string text, std::string font, double size);
    void measure();
    Graphics& m_graphics;
    std::string m_text;
    std::string m_font;
    double m_size;
    Color m_color;
};

using TextPtr = std::shared_ptr<Text>;

} // namespace platform
