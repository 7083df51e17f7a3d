/*
 * Keeps a text object's intrinsic size in step with its string: construction and each real change
 * of the string measure again through Graphics, while a new color leaves the size alone and calls
 * touchRevision() instead.
 */
#include "platform/Text.h"

#include "platform/Graphics.h"

namespace platform {

std::shared_ptr<Text> Text::make(Graphics& graphics, std::string text, std::string font, double size) {
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<Text>(new Text(graphics, std::move(text), std::move(font), size));
}

Text::Text(Graphics& graphics, std::string text, std::string font, double size)
    : DisplayObject(ObjectKind::Text), m_graphics(graphics), m_text(std::move(text)), m_font(std::move(font)),
      m_size(size) {
    measure();
}

void Text::setText(std::string text) {
    if (text == m_text) return;
    m_text = std::move(text);
    measure();
}

void Text::setColor(Color color) {
    if (color.r == m_color.r && color.g == m_color.g && color.b == m_color.b && color.a == m_color.a) return;
    m_color = color;
    touchRevision();
}

void Text::measure() {
    const Size s = m_graphics.measureText(m_text, m_font, m_size);
    setIntrinsicSize(s.width, s.height);
}

} // namespace platform
