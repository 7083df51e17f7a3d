// What the download-queue tests share: pressing "download" the way the episode card does (the
// episode's own name opens its card, which sets current_id; then the card's button), reading a
// record, the alerts shown, and the files of the documents directory.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AppHarness.h"
#include "library/DownloadQueue.h"
#include "shell/AppContext.h"
#include "shell/Texts.h"

namespace queue_test {

using lumetta::testing::AppHarness;

inline void pressDownload(AppHarness& app, const std::string& id) {
    app.ctx().dispatcher->rebuild(id);
    app.ctx().dispatcher->rebuild("download");
}

inline const lumetta::EpisodeRecord& recordOf(AppHarness& app, const std::string& id) {
    return *app.ctx().findEpisode(id);
}

inline std::string seededId(AppHarness& app, int number) { return app.ctx().T->text("m_id", "ru", number); }

inline std::string alertText(AppHarness& app, int number) { return app.ctx().T->text("m_alerts", "ru", number); }

// How many alerts with this m_alerts title and message were shown so far.
inline int alertsShown(AppHarness& app, int title, int message) {
    int count = 0;
    for (const auto& alert : app.backend().dialogs().alerts())
        if (alert->title() == alertText(app, title) && alert->message() == alertText(app, message)) {
            EXPECT_EQ(alert->buttons(), std::vector<std::string>{"OK"});
            ++count;
        }
    return count;
}

inline std::string documentsPath(AppHarness& app, const std::string& name) { return app.documentsDir() + "/" + name; }

inline bool fileExists(AppHarness& app, const std::string& name) {
    return std::filesystem::exists(documentsPath(app, name));
}

// The index of the first console line equal to `line`, or -1.
inline int lineIndex(const AppHarness& app, const std::string& line) {
    const auto& lines = app.consoleLines();
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == line) return static_cast<int>(i);
    return -1;
}

// The library as stored: every record's id with its two download flags.
struct StoredFlags {
    bool is_downloaded = false;
    bool now_downloading = false;
};
inline std::optional<StoredFlags> storedFlags(const AppHarness& app, const std::string& id) {
    const auto stored = nlohmann::json::parse(app.readStoredFile("lumetta.settings").value_or(""), nullptr, false);
    if (!stored.is_array()) return std::nullopt;
    for (const auto& item : stored)
        if (item.value("id", "") == id)
            return StoredFlags{item.value("is_downloaded", false), item.value("now_downloading", false)};
    return std::nullopt;
}

// Bytes that differ all along, so a misplaced or doubled piece shows.
inline std::string patternBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<char>(x & 0xff);
    }
    return bytes;
}

} // namespace queue_test
