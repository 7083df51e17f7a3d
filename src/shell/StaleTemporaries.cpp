#include "shell/StaleTemporaries.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "shell/EpisodeFileNames.h"

namespace lumetta {

namespace fs = std::filesystem;

namespace {

bool isAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

bool isEpisodePicture(std::string_view name, std::string_view language) {
    return (name.ends_with(".thumbnail.png") || name.ends_with(".screenshot.png")) && isEpisodeFileName(name, language);
}

// "moregames.N.png", the More games screen's pictures.
bool isGamesPicture(std::string_view name) {
    constexpr std::string_view head = "moregames.", tail = ".png";
    if (!name.starts_with(head) || !name.ends_with(tail) || name.size() <= head.size() + tail.size()) return false;
    const std::string_view number = name.substr(head.size(), name.size() - head.size() - tail.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A temporary the app writes under its own name, waiting for its check.
bool isCheckedTemporary(std::string_view name, std::string_view language) {
    if (name.ends_with(".download")) return isEpisodePicture(name.substr(0, name.size() - 9), language);
    if (name.ends_with(".part")) return isGamesPicture(name.substr(0, name.size() - 5));
    // A resumable video's kept version while it is written; the version itself stays with its .part.
    constexpr std::string_view version = ".part.validator.tmp";
    if (name.ends_with(version)) return isEpisodeFileName(name.substr(0, name.size() - version.size()), language);
    return false;
}

// What the app downloads into the documents directory.
bool isDownloadTarget(std::string_view name, std::string_view language) {
    return isEpisodeFileName(name, language) || isCheckedTemporary(name, language);
}

} // namespace

bool isStaleTemporaryName(std::string_view name, std::string_view language) {
    if (isCheckedTemporary(name, language)) return true;
    constexpr std::string_view marker = ".part-";
    constexpr std::size_t tail = 6;
    if (name.size() <= marker.size() + tail) return false;
    const std::string_view random = name.substr(name.size() - tail);
    const std::string_view before = name.substr(0, name.size() - tail);
    return before.ends_with(marker) && std::all_of(random.begin(), random.end(), isAsciiAlnum) &&
           isDownloadTarget(before.substr(0, before.size() - marker.size()), language);
}

int removeStaleTemporaries(const std::string& dir, std::string_view language, platform::Console& console) {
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
        if (!isStaleTemporaryName(entry.path().filename().string(), language)) continue;
        std::error_code removeError;
        if (fs::remove(entry.path(), removeError)) ++removed;
    }
    if (removed > 0) console.print("Removed " + std::to_string(removed) + " unfinished download file(s)");
    return removed;
}

} // namespace lumetta
