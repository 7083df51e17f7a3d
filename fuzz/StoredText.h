// An input as the stored-table module reads a file's text, without the file: the same checks
// (empty, nesting, JSON) and the same table, so a target can go straight to a module's decoder.
//
//   if (auto table = storedTable(data, size)) Analytics::storeFrom(*table, dropped);
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/LocalFs.h"

inline std::optional<nlohmann::json> storedTable(const std::uint8_t* data, std::size_t size) {
    return lumetta::LocalFs::decodeText(std::string(reinterpret_cast<const char*>(data), size)).table;
}
