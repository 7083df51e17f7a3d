// Prints the layout table of a profile as JSON: layout_dump 1280x800 > table.json
#include <iostream>

#include <nlohmann/json.hpp>

#include "TestProfiles.h"
#include "layouts/Layouts.h"

using nlohmann::json;
using namespace lumetta;

namespace {

// Turns the layout table of one profile into a JSON object on standard output. main picks the
// profile from its single argument and dumps five pages next to the device name and content size.
// dumpPage writes a page's elements, its nested groups and its idle paths, and asks anchorName for
// a readable anchor.
const char* anchorName(std::optional<platform::Anchor> a, ElementType type) {
    using platform::Anchor;
    // An unset anchor is printed as the default for its type, so the output does not tell it from
    // one set explicitly.
    if (!a)
        return type == ElementType::Text ? "TopLeft" : "Center";
    switch (*a) {
    case Anchor::TopLeft: return "TopLeft";
    case Anchor::TopCenter: return "TopCenter";
    case Anchor::TopRight: return "TopRight";
    case Anchor::CenterLeft: return "CenterLeft";
    case Anchor::CenterRight: return "CenterRight";
    case Anchor::BottomLeft: return "BottomLeft";
    case Anchor::BottomCenter: return "BottomCenter";
    case Anchor::BottomRight: return "BottomRight";
    case Anchor::Center: break;
    }
    return "Center";
}

json dumpPage(const Page& page) {
    json out = json::object();
    json elements = json::object();
    for (const auto& [key, d] : page.elements) {
        json j{{"id", d.id},
               {"typee", d.typee == ElementType::Image ? "image" : d.typee == ElementType::Rectangle ? "rectangle" : "text"},
               {"x", d.x}, {"y", d.y}, {"width", d.width}, {"height", d.height}, {"alpha", d.alpha},
               {"action", d.action}, {"anchor", anchorName(d.referencePoint, d.typee)}};
        // Image, colour, size and extras are written only when present, so a key absent from the
        // output means the table holds no value for it.
        if (!d.image.empty())
            j["image"] = d.image;
        if (d.color)
            j["color"] = {d.color->r, d.color->g, d.color->b};
        if (d.size)
            j["size"] = *d.size;
        for (const auto& [k, v] : d.extra)
            j["extra"][k] = v;
        elements[key] = j;
    }
    out["elements"] = elements;
    // A group is itself a Page, so nesting of any depth is handled by recursion. The groups key
    // first appears with the first group; a page without groups has none.
    for (const auto& [name, group] : page.groups)
        out["groups"][name] = dumpPage(group);
    if (page.virus_coords) {
        const auto& c = *page.virus_coords;
        out["virus_coords"] = {{"start", {{"x", c.start.x}, {"y", c.start.y}, {"r", c.start.r}}},
                               {"finish", {{"x", c.finish.x}, {"y", c.finish.y}, {"r", c.finish.r}}}};
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: layout_dump 1280x800|854x480|800x480\n";
        return 2;
    }
    const Profile profile = layouts::testProfile(argv[1]);
    const LayoutTable t = layouts::forProfile(profile);
    json out{{"device", profile.device}, {"width", profile.contentWidth}, {"height", profile.contentHeight},
             {"main_page", dumpPage(t.main_page)}, {"store_page", dumpPage(t.store_page)},
             {"cartoons_page", dumpPage(t.cartoons_page)}, {"info_page", dumpPage(t.info_page)},
             {"moregames_page", dumpPage(t.moregames_page)}};
    std::cout << out.dump(1) << "\n";
    return 0;
}
