// The library file "lumetta.settings" of any content, through the library's own opening, and
// each element through the record decoder, whose result must survive its own encoding.
#include <nlohmann/json.hpp>

#include "FuzzApp.h"
#include "library/EpisodeRecord.h"
#include "library/Library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = fuzzApp();
    const auto j = nlohmann::json::parse(data, data + size, nullptr, false);
    if (!j.is_discarded() && j.is_array()) {
        for (const auto& element : j) {
            const auto record = lumetta::EpisodeRecord::fromJson(element);
            if (record && !lumetta::EpisodeRecord::fromJson(record->toJson())) __builtin_trap();
        }
    }
    app.store("lumetta.settings", data, size);
    app.ctx().library->openLibrary();
    return 0;
}
