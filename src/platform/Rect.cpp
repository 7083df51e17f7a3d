/*
 * A rectangle is a display object of fixed intrinsic size whose optional fill touches the revision
 * only on a real change.
 */
#include "platform/Rect.h"

namespace platform {

namespace {
// Two absent fills count as equal; two present ones must match in all four channels, alpha
// included.
bool sameFill(const std::optional<Color>& a, const std::optional<Color>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->r == b->r && a->g == b->g && a->b == b->b && a->a == b->a;
}
} // namespace

std::shared_ptr<Rect> Rect::make(double width, double height) {
    return std::shared_ptr<Rect>(new Rect(width, height));
}

Rect::Rect(double width, double height) : DisplayObject(ObjectKind::Rect) { setIntrinsicSize(width, height); }

void Rect::setFill(std::optional<Color> fill) {
    if (sameFill(m_fill, fill)) return;
    m_fill = fill;
    touchRevision();
}

} // namespace platform
