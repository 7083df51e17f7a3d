#include "shell/StaleTemporaries.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace lumetta {

namespace fs = std::filesystem;

bool isStaleTemporaryName(std::string_view name) {
    constexpr std::string_view marker = ".part-";
    constexpr std::size_t tail = 6;
    if (name.size() <= marker.size() + tail) return false;
    const std::string_view random = name.substr(name.size() - tail);
    const std::string_view before = name.substr(0, name.size() - tail);
    return before.ends_with(marker) &&
           std::all_of(random.begin(), random.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

int removeStaleTemporaries(const std::string& dir, platform::Console& console) {
    if (dir.empty()) return 0;
    int removed = 0;
    std::error_code error;
    fs::directory_iterator it(dir, error);
    // Errors end the sweep quietly: a folder that cannot be read holds nothing to free.
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const auto& entry = *it;
        std::error_code typeError;
        // Only plain files: a link of that name may point anywhere.
        if (!entry.is_regular_file(typeError) || entry.is_symlink(typeError)) continue;
        if (!isStaleTemporaryName(entry.path().filename().string())) continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError)) ++removed;
    }
    if (removed > 0) console.print("Removed " + std::to_string(removed) + " unfinished download file(s)");
    return removed;
}

} // namespace lumetta
