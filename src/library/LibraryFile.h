// The text of "lumetta.settings" for a list of records, written straight from the records: the
// same bytes as building the JSON document and dumping it, without the document, which is most
// of what a save of a big library costs on the event thread. A text that is not valid UTF-8 is
// stored with U+FFFD in place of each bad sequence, so the file always reads back.
#pragma once

#include <string>
#include <vector>

#include "shell/EpisodeRecord.h"

namespace lumetta {

// `keptAside`: the JSON texts of stored items the library could not use, written back after the
// records as they were (one the JSON reader refused stays so, and is again read on its own).
std::string libraryFileText(const std::vector<EpisodeRecord>& records,
                            const std::vector<std::string>& keptAside = {});

} // namespace lumetta
