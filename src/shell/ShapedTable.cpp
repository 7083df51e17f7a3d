/*
 * Loads a stored table and passes it on only if the caller's shape test accepts it.
 */
#include "shell/ShapedTable.h"

#include "shell/LocalFs.h"

namespace lumetta {

std::optional<nlohmann::json> loadShapedTable(LocalFs& localfs, const std::string& name, const TableShape& shape,
                                              platform::BaseDir dir, std::size_t maxBytes) {
    auto table = localfs.loadTable(name, dir, maxBytes);
    // A failed load returns here too, still empty, so only a table that was decoded gets marked as
    // damaged.
    if (!table || shape(*table)) return table;
    localfs.markDamaged(name, dir, "данные не того вида");
    return std::nullopt;
}

} // namespace lumetta
