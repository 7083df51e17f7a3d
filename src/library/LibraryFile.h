// The text of "lumetta.settings" for a list of records, written straight from the records: the
// same bytes as building the JSON document and dumping it, without the document, which is most
// of what a save of a big library costs on the event thread. A text that is not valid UTF-8 is
// stored with U+FFFD in place of each bad sequence, so the file always reads back.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <string>
#include <unordered_map>
#include <vector>

#include "shell/EpisodeRecord.h"

namespace lumetta {

// `keptAside`: the JSON texts of stored items the library could not use, written back after the
// records as they were (one the JSON reader refused stays so, and is again read on its own).
std::string libraryFileText(const std::vector<EpisodeRecord>& records,
                            const std::vector<std::string>& keptAside = {});

// The same text, for a library saved again and again: each record's part is kept from the last
// save and used again while the record is unchanged, so a save after one download finished
// writes one record's text instead of every one's (a copy of each record and its text is held
// for it).
class LibraryText {
public:
    std::string of(const std::vector<EpisodeRecord>& records, const std::vector<std::string>& keptAside = {});

private:
    struct Part {
        EpisodeRecord record; // as it was when `text` was written
        std::string text;
    };
    // The last save's parts, each taken at most once while the next save is written.
    struct Match {
        std::unique_ptr<Part> take(const std::string& id);

        std::vector<std::unique_ptr<Part>>& parts;
        std::size_t next = 0;
        bool indexed = false;
        std::unordered_map<std::string, std::size_t> index; // built at the first record out of place
    };
    std::vector<std::unique_ptr<Part>> m_parts; // in the order of the last save
};

} // namespace lumetta
