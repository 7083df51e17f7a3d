// A rectangle with an optional fill. Without a fill it draws nothing but still takes touches
// (the app's invisible tap areas are such rectangles, or filled ones at alpha 0.01).
#pragma once

#include <memory>
#include <optional>

#include "platform/DisplayObject.h"

namespace platform {

class Rect : public DisplayObject {
public:
    static std::shared_ptr<Rect> make(double width, double height);

    const std::optional<Color>& fill() const { return m_fill; }
    void setFill(std::optional<Color> fill);

private:
    Rect(double width, double height);
    std::optional<Color> m_fill;
};

using RectPtr = std::shared_ptr<Rect>;

} // namespace platform
