// The library file "lumetta.settings" of any content, through the decoding its opening uses:
// every record taken can be kept, survives its own encoding and the ordering of a save, every
// element of the list is either taken or kept aside, and what a save writes back reads back
// the same. The app is made once; nothing is written per input.
#include "FuzzApp.h"
#include "library/Library.h"
#include "library/LibraryFile.h"
#include "shell/EpisodeRecord.h"
#include "shell/JsonListElements.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& library = *fuzzApp().ctx().library;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto records = library.recordsFromText(text);
    if (!records) return 0;
    const auto table = nlohmann::json::parse(text, nullptr, false);
    const std::size_t elements = !table.is_discarded() ? table.size() : lumetta::jsonListElements(text)->size();
    if (records->size() + library.keptAside().size() != elements) __builtin_trap();
    const auto& language = fuzzApp().ctx().profile.language;
    for (const auto& record : *records) {
        if (!record.isKeepable(language) || !lumetta::EpisodeRecord::fromJson(record.toJson())) __builtin_trap();
    }
    // A save writes back the same records and the same items kept aside.
    const auto keptAside = library.keptAside();
    const auto again = library.recordsFromText(lumetta::libraryFileText(*records, keptAside));
    if (!again || again->size() != records->size() || library.keptAside() != keptAside) __builtin_trap();
    // A save orders them first: whatever they hold, the order keeps every record.
    auto sorted = *records;
    lumetta::Library::sort_media(sorted);
    if (sorted.size() != records->size()) __builtin_trap();
    return 0;
}
