// The library file "lumetta.settings" of any content, through the decoding its opening uses:
// every record taken has safe names, survives its own encoding and the ordering of a save, and
// every element of the list is either taken or kept aside. The app is made once; nothing is
// written per input.
#include "FuzzApp.h"
#include "StoredText.h"
#include "library/EpisodeRecord.h"
#include "library/Library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& library = *fuzzApp().ctx().library;
    const auto table = storedTable(data, size);
    if (!table) return 0;
    const auto records = library.recordsFrom(*table);
    if (!records) return 0;
    if (!table->is_array() || records->size() + library.keptAside().size() != table->size()) __builtin_trap();
    for (const auto& record : *records) {
        if (!record.hasSafeNames() || !lumetta::EpisodeRecord::fromJson(record.toJson())) __builtin_trap();
    }
    // A save orders them first: whatever they hold, the order keeps every record.
    auto sorted = *records;
    lumetta::Library::sort_media(sorted);
    if (sorted.size() != records->size()) __builtin_trap();
    return 0;
}
