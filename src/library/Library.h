// The episode library: ctx.mediaStash in memory, "lumetta.settings" on the device, seeded from
// the resources on the very first start. Also the two small file services the library uses:
// the backup-exclusion queue (ctx.backupList) and the test whether a file exists.
//
//   ctx.library->openLibrary();            // once, at the start event
//   record->is_favourite = true;
//   ctx.library->save_settings();          // orders the list, writes the file, then backUpOff
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "library/LibraryFile.h"
#include "platform/Files.h"
#include "shell/EpisodeRecord.h"
#include "shell/Profile.h"

namespace lumetta {

struct LibraryContext;

class Library {
public:
    static constexpr double kBackupTickMs = 200;
    static constexpr int kBackupAttempts = 100;

    explicit Library(LibraryContext& ctx) : m_ctx(ctx) {}

    // Loads the stored library (clearing now_downloading, since the queue lives in memory only,
    // and making an episode marked downloaded whose video is gone available again), or seeds
    // the six built-in episodes when there is none; saves when anything changed.
    void openLibrary();
    // sort_media, then the whole list into "lumetta.settings"; backUpOff after a good write.
    void save_settings();
    // The whole list into "lumetta.settings" as it stands, unordered and without console lines
    // (the phones' card writes its own), the records kept aside included. False when it failed.
    bool writeUnordered();
    // Favourites first, then downloaded, then new; otherwise the order stays.
    void sort_media();
    static void sort_media(std::vector<EpisodeRecord>& records);

    // The resources the first start copies into the documents directory (the badges and the six
    // episodes' pictures), as names in the resources directory: a folder without them is not
    // the app's resources.
    static std::vector<std::string> seedResources(const Profile& profile);

    // Works off backupList on repeating 200 ms timers kept outside timerStash, so a screen
    // change does not stop them. True at once when the list is empty.
    bool backUpOff();

    // Whether the name is a plain file that can be opened for reading (documents directory by
    // default). False without looking when `skip` is set or the name is missing.
    bool exist(const std::optional<std::string>& name, platform::BaseDir dir = platform::BaseDir::Documents,
               bool skip = false) const;
    // A byte-for-byte copy; on success the target's name joins backupList.
    bool copyResourceFile(const std::string& sourceName, platform::BaseDir sourceDir, const std::string& targetName,
                          platform::BaseDir targetDir);

    // The records of the library file's text, as the opening takes them: none when it is not a
    // list or holds no usable record (the file is then marked damaged); keptAside gets the
    // unused ones. A list the JSON reader refuses as a whole is read element by element.
    std::optional<std::vector<EpisodeRecord>> recordsFromText(const std::string& text);
    // The same for a text that decoded as a whole.
    std::optional<std::vector<EpisodeRecord>> recordsFrom(const nlohmann::json& table);

    // Stored records that are not used (not JSON, undecodable, or an id or names the library
    // cannot keep), as JSON texts written back unchanged.
    const std::vector<std::string>& keptAside() const { return m_keptAside; }

private:
    std::optional<std::vector<EpisodeRecord>> load();
    void take(const nlohmann::json& item, std::size_t index, std::vector<EpisodeRecord>& records);
    std::optional<std::vector<EpisodeRecord>> usableOrDamaged(std::vector<EpisodeRecord> records);
    void seed();
    void backupTick();

    LibraryContext& m_ctx;
    std::vector<std::string> m_keptAside;
    LibraryText m_text; // the stored text, each unchanged record's part kept between saves
};

} // namespace lumetta
