// Small value types shared by the display tree, touch and rendering.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

// Axis-aligned rectangle in some coordinate space (content units unless said otherwise).
struct Bounds {
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
    double width() const { return xMax - xMin; }
    double height() const { return yMax - yMin; }
    bool contains(Point p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
};

struct Color {
    std::uint8_t r = 255;
    std::uint8_t g = 255;
    std::uint8_t b = 255;
    std::uint8_t a = 255;
};

// 2D affine transform: (x, y) -> (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // this * other: apply other first, then this.
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d,
                a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    double determinant() const { return a * d - b * c; }
    // Inverse; the identity when the transform is degenerate (zero scale).
    Affine inverse() const {
        const double det = determinant();
        if (det == 0) return {};
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
};

// The axis-aligned box that holds a box once transformed.
inline Bounds transformedBox(const Affine& m, const Bounds& box) {
    const Point corners[] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMin, box.yMax}, {box.xMax, box.yMax}};
    Bounds out;
    bool first = true;
    for (Point c : corners) {
        const Point p = m.apply(c);
        if (first) {
            out = {p.x, p.y, p.x, p.y};
            first = false;
            continue;
        }
        out.xMin = std::min(out.xMin, p.x);
        out.yMin = std::min(out.yMin, p.y);
        out.xMax = std::max(out.xMax, p.x);
        out.yMax = std::max(out.yMax, p.y);
    }
    return out;
}

} // namespace platform
