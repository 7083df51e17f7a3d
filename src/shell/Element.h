// Element descriptors and the layout table of a profile: every visible object of every screen
// is built from one of these by the factory `create`.
//
//   const ElementDescriptor* lamp = elements.main_page.find("lamp1");
//   auto obj = create(lamp);                       // at the descriptor's x, y
//   auto moved = create(lamp, {}, 100.0);          // x replaced, y from the descriptor
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Anchor.h"

namespace lumetta {

enum class ElementType { Image, Rectangle, Text };

struct RGB {
    int r = 255;
    int g = 255;
    int b = 255;
};

struct ElementDescriptor {
    std::string id;
    ElementType typee = ElementType::Image;
    std::string image;                 // resource path, e.g. "800x480/ru/main/svet1.png"
    double x = 0;
    double y = 0;
    double width = 0;                  // rectangle: size; text: wrapping width (0: content width)
    double height = 0;
    std::optional<RGB> color;          // rectangle fill (none: unfilled); text colour (none: white)
    std::string font;                  // empty: the system font
    std::optional<double> size;        // text size; 12 when absent
    bool justify = false;
    std::optional<platform::Anchor> referencePoint;
    double alpha = 1;
    bool action = false;               // true: the dispatcher onPressedButton is the touch listener
    // Extra numbers that a screen reads directly (info_page.dot: "interval", "x_group";
    // resting positions of moving marks, and the like).
    std::map<std::string, double> extra;

    double extraOr(const std::string& key, double fallback) const {
        auto it = extra.find(key);
        return it == extra.end() ? fallback : it->second;
    }
};

// Paths of the idle animation: path i runs from (start.x[i], start.y[i]) turned start.r[i]
// to (finish.x[i], finish.y[i]) turned finish.r[i].
struct CoordList {
    std::vector<double> x, y, r;
};

struct VirusCoords {
    CoordList start;
    CoordList finish;
    std::size_t size() const { return start.x.size(); }
};

struct Page {
    std::map<std::string, ElementDescriptor> elements;
    std::map<std::string, Page> groups;     // main_page: "settings_group", "social_group"
    std::optional<VirusCoords> virus_coords;

    const ElementDescriptor* find(const std::string& key) const {
        auto it = elements.find(key);
        return it == elements.end() ? nullptr : &it->second;
    }
    const Page* group(const std::string& key) const {
        auto it = groups.find(key);
        return it == groups.end() ? nullptr : &it->second;
    }
};

struct LayoutTable {
    Page main_page;
    Page store_page;
    Page cartoons_page;
    Page info_page;
    Page moregames_page;
};

} // namespace lumetta
