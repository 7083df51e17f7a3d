// Maps the app's font names to installed font files. The app asks for the system font ("")
// and for "Rotonda Bold"; both must draw Cyrillic, so they resolve to Comfortaa (regular and
// bold), else DejaVu Sans. The search walks the font directory once, without fontconfig.
//
//   FontResolver fonts;
//   std::optional<FontChoice> c = fonts.resolve("Rotonda Bold"); // Comfortaa-Bold.ttf
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::render {

struct FontChoice {
    std::string file;
    // True when the name was not one the app knows, or its preferred file is not installed:
    // the caller says so once on the console of the developer.
    bool isFallback = false;
};

class FontResolver {
public:
    explicit FontResolver(std::vector<std::string> searchRoots = {"/usr/share/fonts", "/usr/local/share/fonts"});

    // Nullopt only when no usable font is installed at all.
    std::optional<FontChoice> resolve(const std::string& name);

    // The first file with this name below the search roots; empty when none.
    std::string findFile(const std::string& fileName);

private:
    void index();
    std::vector<std::string> m_roots;
    bool m_indexed = false;
    std::map<std::string, std::string> m_byFileName; // "Comfortaa-Bold.ttf" -> full path
};

} // namespace platform::render
