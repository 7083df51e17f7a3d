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
//
// A small table saved with the very text this run last wrote to it, while the file is still the
// one that write made (same inode) and still holds that text, is not written again: the disk
// already holds it. The cross-promotion list, saved with every library save, costs no sync.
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
    // Texts up to this size are remembered after a write, so an unchanged one is not written
    // twice; a larger one (the library) changes with every save anyway.
    static constexpr std::size_t kRememberedBytes = 64u << 10;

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

    // The whole text of a stored table, not yet decoded, for an owner that reads it its own way
    // (the library keeps the records that do decode when one does not). Loaded with the text, or
    // why there is none (absent; unreadable or too large, each said on the console). The owner
    // says whether it could use it: markDamaged when not.
    struct TextRead {
        Found found = Found::Absent;
        std::optional<std::string> text; // set only when Loaded
    };
    TextRead readText(const std::string& name, platform::BaseDir dir = platform::BaseDir::Documents,
                      std::size_t maxBytes = kMaxBytes);

    // The checks a read makes on a file's whole text, without the disk: Loaded with the table,
    // or Damaged with the reason in `why` (empty, too deep, not JSON).
    static Read decodeText(const std::string& text, std::string* why = nullptr);

    // The owner could not use a table that it read (a library that is not a list, say): the
    // file is kept aside as NAME.damaged before the next save writes over it. With a reason,
    // the console is told, as for a file that does not decode.
    void markDamaged(const std::string& name, platform::BaseDir dir = platform::BaseDir::Documents,
                     const std::string& why = {});

    // Tests only: lets a test interrupt a save at a chosen step, or fail a read.
    void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }
    void setReadFaultHook(ReadFaultHook hook) { m_readFaultHook = std::move(hook); }

private:
    bool fails(SaveStep step) const { return m_faultHook && m_faultHook(step); }
    void log(const std::string& line) const;
    bool keepDamagedCopy(const std::string& path, const std::string& name);
    // What a write left on the disk, to tell later whether the file is still that one.
    struct Written {
        std::string text;
        unsigned long long device = 0, inode = 0;
    };
    bool stillWritten(const std::string& target, const std::string& text) const;
    void remember(const std::string& target, const std::string& text);

    platform::Files& m_files;
    platform::Console* m_console;
    FaultHook m_faultHook;
    ReadFaultHook m_readFaultHook;
    std::map<std::string, Found> m_found; // by full path: what the last load found
    std::map<std::string, Written> m_written; // by the written file's path: its last small text
};

} // namespace lumetta
