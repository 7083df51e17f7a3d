// Small builders that keep the layout tables readable: one line per element.
//
//   page.elements["lamp1"] = image("lamp1", dir + "main/svet3.png", 86, 26, {.alpha = 0.01, .action = true});
#pragma once

#include <string>

#include "shell/Element.h"

namespace lumetta::layouts {

using platform::Anchor;

// Pictures and tap areas share these options. The tables also fill it by position, as in
// {Anchor::Center, 0.01, true}, so the order anchor, alpha, action has to stay.
struct Look {
    std::optional<Anchor> anchor = std::nullopt;
    double alpha = 1;
    bool action = false;
};

// Sets no width or height, so those keep the ElementDescriptor defaults. The id is stored in the
// descriptor and can differ from the key the caller files it under.
inline ElementDescriptor image(std::string id, std::string path, double x, double y, Look look = {}) {
    ElementDescriptor d;
    d.id = std::move(id);
    d.typee = ElementType::Image;
    d.image = std::move(path);
    d.x = x;
    d.y = y;
    d.referencePoint = look.anchor;
    d.alpha = look.alpha;
    d.action = look.action;
    return d;
}

// An invisible tap area (or a dimmer when given a colour and a visible alpha).
inline ElementDescriptor rect(std::string id, double x, double y, double w, double h, Look look = {.alpha = 0.01, .action = true},
                              std::optional<RGB> fill = std::nullopt) {
    ElementDescriptor d;
    d.id = std::move(id);
    d.typee = ElementType::Rectangle;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.color = fill;
    // A caller's Look replaces the whole default argument, not single fields: passing {.alpha = 0}
    // also turns action off, because Look's own default for it is false.
    d.referencePoint = look.anchor;
    d.alpha = look.alpha;
    d.action = look.action;
    return d;
}

// Has no alpha or action, so textElement leaves both at the ElementDescriptor defaults. Callers
// name the fields, which must follow this order.
struct TextStyle {
    double width = 0;
    double size = 12;
    RGB color;
    std::string font;
    bool justify = false;
    std::optional<Anchor> anchor = std::nullopt;
};

inline ElementDescriptor textElement(std::string id, double x, double y, TextStyle style) {
    ElementDescriptor d;
    d.id = std::move(id);
    d.typee = ElementType::Text;
    d.x = x;
    d.y = y;
    d.width = style.width;
    d.size = style.size;
    d.color = style.color;
    d.font = std::move(style.font);
    d.justify = style.justify;
    d.referencePoint = style.anchor;
    return d;
}

inline constexpr RGB kInk{59, 36, 71};
inline constexpr RGB kPink{224, 69, 123};
inline constexpr RGB kBlack{0, 0, 0};
inline constexpr RGB kWhite{255, 255, 255};
inline const char* const kTitleFont = "Rotonda Bold";

} // namespace lumetta::layouts
