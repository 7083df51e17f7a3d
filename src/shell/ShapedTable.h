// A stored table that its owner can use in one shape only (a record, a list). Valid JSON of
// another shape is treated as a file that does not decode: the console is told, the file is
// kept aside as "NAME.damaged" when the owner next saves its defaults over it, and the caller
// gets none.
//
//   auto table = loadShapedTable(*ctx.localfs, "lumetta.sounds", isRecordTable);
//   if (!table) { ctx.sounds = SoundSettings{}; save_sounds(); }
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Files.h"
#include "shell/LocalFs.h"

namespace lumetta {

using TableShape = std::function<bool(const nlohmann::json&)>;

inline bool isRecordTable(const nlohmann::json& table) { return table.is_object(); }
inline bool isListTable(const nlohmann::json& table) { return table.is_array(); }

std::optional<nlohmann::json> loadShapedTable(LocalFs& localfs, const std::string& name, const TableShape& shape,
                                              platform::BaseDir dir = platform::BaseDir::Documents,
                                              std::size_t maxBytes = LocalFs::kMaxBytes);

} // namespace lumetta
