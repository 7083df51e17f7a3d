// Stored tables: one JSON document in one file, written and read whole.
//
//   ctx.localfs->saveTable(sounds, "lumetta.sounds");           // documents directory
//   if (auto table = ctx.localfs->loadTable("lumetta.settings")) ...
//
// A save goes to a temporary file beside the target, is flushed to the disk and then renamed
// over the old file, so an interrupted save leaves the old table readable, never a torn one.
//
// What a load found decides what the next save of that table may do:
//   - damaged (not JSON, too deep, too large, or marked by its owner with markDamaged): the
//     first save moves the old file aside once as "NAME.damaged", so a user's data is never
//     written over without a copy;
//   - unreadable (a directory, no permission, an I/O error): saves of that table are refused
//     for the rest of the run, since the file is there and may be whole.
// Each of these is said once on the console.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Console.h"
#include "platform/Files.h"

namespace lumetta {

class LocalFs {
public:
    // The steps of a save, in order, as the fault hook sees them.
    enum class SaveStep { Open, Write, Sync, Rename };
    // Returns true to make that step fail as the disk would (a full disk, a pulled card).
    using FaultHook = std::function<bool(SaveStep)>;
    // Returns true to make the read of that file fail as a bad sector would (EIO).
    using ReadFaultHook = std::function<bool(const std::string& name)>;

    enum class Found { Absent, Loaded, Damaged, Unreadable };
    struct Read {
        Found found = Found::Absent;
        std::optional<nlohmann::json> table; // set only when Loaded
    };

    // Deeper nesting than any table of the app has; the JSON writer recurses per level.
    static constexpr int kMaxDepth = 256;
    static constexpr std::size_t kMaxBytes = 64u << 20;

    explicit LocalFs(platform::Files& files, platform::Console* console = nullptr)
        : m_files(files), m_console(console) {}

    // False when the table is null or discarded, the name empty, the table was found
    // unreadable this run, or any step fails; the old file then stays as it was.
    bool saveTable(const nlohmann::json& table, const std::string& name,
                   platform::BaseDir dir = platform::BaseDir::Documents);
    // The same for a table already written out as JSON text (the library writes its own).
    bool saveText(const std::string& text, const std::string& name,
                  platform::BaseDir dir = platform::BaseDir::Documents);
    // None for a missing, empty, damaged or unreadable file. An empty JSON array is a table.
    // A file larger than `maxBytes` counts as damaged (a list with a bound of its own keeps
    // to it here too, so a file stored before the bound never fills the memory at start).
    std::optional<nlohmann::json> loadTable(const std::string& name,
                                            platform::BaseDir dir = platform::BaseDir::Documents,
                                            std::size_t maxBytes = kMaxBytes);
    // The same, telling why there is no table.
    Read readTable(const std::string& name, platform::BaseDir dir = platform::BaseDir::Documents,
                   std::size_t maxBytes = kMaxBytes);

    // The checks a read makes on a file's whole text, without the disk: Loaded with the table,
    // or Damaged with the reason in `why` (empty, too deep, not JSON).
    static Read decodeText(const std::string& text, std::string* why = nullptr);

    // The owner could not use a table that was valid JSON (a library that is not a list, say):
    // the file is kept aside as NAME.damaged before the next save writes over it.
    void markDamaged(const std::string& name, platform::BaseDir dir = platform::BaseDir::Documents);

    // Tests only: lets a test interrupt a save at a chosen step, or fail a read.
    void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }
    void setReadFaultHook(ReadFaultHook hook) { m_readFaultHook = std::move(hook); }

private:
    bool fails(SaveStep step) const { return m_faultHook && m_faultHook(step); }
    void log(const std::string& line) const;
    bool keepDamagedCopy(const std::string& path, const std::string& name);

    platform::Files& m_files;
    platform::Console* m_console;
    FaultHook m_faultHook;
    ReadFaultHook m_readFaultHook;
    std::map<std::string, Found> m_found; // by full path: what the last load found
};

} // namespace lumetta
