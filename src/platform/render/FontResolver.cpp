/*
 * Turns a font name into a file path through an index of file names. resolve() maps the name to a
 * weight, then tries the preferred file, the fallbacks and finally any .ttf. The index is built on
 * the first lookup and kept, so a font installed later is not seen by the same object.
 */
#include "platform/render/FontResolver.h"

#include <filesystem>
#include <system_error>

namespace platform::render {

namespace {

enum class Weight { Regular, Bold };

// Names the app uses for the platform's own font; every other name is unknown to us.
std::optional<Weight> knownWeight(const std::string& name) {
    if (name.empty() || name == "system" || name == "systemFont") return Weight::Regular;
    if (name == "Rotonda Bold" || name == "systemFontBold") return Weight::Bold;
    return std::nullopt;
}

} // namespace

FontResolver::FontResolver(std::vector<std::string> searchRoots) : m_roots(std::move(searchRoots)) {}

void FontResolver::index() {
    if (m_indexed) return;
    // Set before the walk, so roots that are missing or unreadable are not searched again on each
    // lookup.
    m_indexed = true;
    namespace fs = std::filesystem;
    for (const auto& root : m_roots) {
        std::error_code ec;
        fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
        if (ec) continue;
        for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
            if (ec) break;
            if (!it->is_regular_file(ec)) continue;
            // emplace keeps the existing entry, so for a duplicate file name the path found first
            // wins and earlier roots take precedence.
            m_byFileName.emplace(it->path().filename().string(), it->path().string());
        }
    }
}

std::string FontResolver::findFile(const std::string& fileName) {
    index();
    auto it = m_byFileName.find(fileName);
    return it == m_byFileName.end() ? std::string() : it->second;
}

std::optional<FontChoice> FontResolver::resolve(const std::string& name) {
    const auto weight = knownWeight(name);
    // An unknown name has no weight and so compares unequal to Bold: "Arial" gets the regular
    // file, with isFallback set because weight is empty.
    const bool bold = weight == Weight::Bold;
    const char* preferred = bold ? "Comfortaa-Bold.ttf" : "Comfortaa-Regular.ttf";
    const char* fallbacks[] = {bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf", "DejaVuSans.ttf"};

    if (auto file = findFile(preferred); !file.empty()) return FontChoice{file, !weight.has_value()};
    for (const char* fallback : fallbacks)
        if (auto file = findFile(fallback); !file.empty()) return FontChoice{file, true};
    // Anything at all beats drawing no text.
    index();
    // The map is sorted by file name, so the choice does not depend on the order of the directory
    // walk. The suffix test is case-sensitive.
    for (const auto& [fileName, path] : m_byFileName)
        if (fileName.size() > 4 && fileName.compare(fileName.size() - 4, 4, ".ttf") == 0) return FontChoice{path, true};
    return std::nullopt;
}

} // namespace platform::render
