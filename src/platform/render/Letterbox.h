// Uniform scaling of the content area into a screen of pixels, centred (black bars elsewhere).
#pragma once

#include <algorithm>

#include "platform/Geometry.h"

namespace platform::render {

struct Letterbox {
    double scale = 1;
    double offsetX = 0; // pixels from the screen's left edge to the content's left edge
    double offsetY = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;

    static Letterbox fit(Size content, int pixelWidth, int pixelHeight) {
        Letterbox l;
        l.pixelWidth = pixelWidth;
        l.pixelHeight = pixelHeight;
        l.scale = std::min(pixelWidth / content.width, pixelHeight / content.height);
        l.offsetX = (pixelWidth - content.width * l.scale) / 2;
        l.offsetY = (pixelHeight - content.height * l.scale) / 2;
        return l;
    }
    Point toContent(double px, double py) const { return {(px - offsetX) / scale, (py - offsetY) / scale}; }
    Point toPixels(Point content) const { return {content.x * scale + offsetX, content.y * scale + offsetY}; }
    // The whole screen in content coordinates.
    Bounds screenInContent() const {
        return {-offsetX / scale, -offsetY / scale, (pixelWidth - offsetX) / scale, (pixelHeight - offsetY) / scale};
    }
};

} // namespace platform::render
