// Stored tables: one JSON document in one file, written and read whole.
//
//   ctx.localfs->saveTable(sounds, "lumetta.sounds");           // documents directory
//   if (auto table = ctx.localfs->loadTable("lumetta.settings")) ...
//
// A save goes to a temporary file beside the target, is flushed to the disk and then renamed
// over the old file, so an interrupted save leaves the old table readable, never a torn one.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Files.h"

namespace lumetta {

class LocalFs {
public:
    // The steps of a save, in order, as the fault hook sees them.
    enum class SaveStep { Open, Write, Sync, Rename };
    // Returns true to make that step fail as the disk would (a full disk, a pulled card).
    using FaultHook = std::function<bool(SaveStep)>;

    explicit LocalFs(platform::Files& files) : m_files(files) {}

    // False when the table is null or discarded, the name empty, or any step fails; the old
    // file then stays as it was.
    bool saveTable(const nlohmann::json& table, const std::string& name,
                   platform::BaseDir dir = platform::BaseDir::Documents);
    // The same for a table already written out as JSON text (the library writes its own).
    bool saveText(const std::string& text, const std::string& name,
                  platform::BaseDir dir = platform::BaseDir::Documents);
    // None for a missing, empty or damaged file. An empty JSON array is a table, not none.
    std::optional<nlohmann::json> loadTable(const std::string& name,
                                            platform::BaseDir dir = platform::BaseDir::Documents) const;

    // Tests only: lets a test interrupt a save at a chosen step.
    void setFaultHook(FaultHook hook) { m_faultHook = std::move(hook); }

private:
    bool fails(SaveStep step) const { return m_faultHook && m_faultHook(step); }

    platform::Files& m_files;
    FaultHook m_faultHook;
};

} // namespace lumetta
