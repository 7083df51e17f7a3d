// The More games list as stored ("moregames.settings"), of any content, through the decoding
// the screen draws it with: only entries whose picture is a plain file name are drawn.
#include "StoredText.h"
#include "screens/PageMoreGames.h"
#include "shell/SafeFileName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table = storedTable(data, size);
    if (!table) return 0;
    const auto entries = lumetta::PageMoreGames::drawableEntries(*table);
    if (entries.size() > (table->is_array() ? table->size() : 0)) __builtin_trap();
    for (const auto& entry : entries)
        if (!lumetta::isSafeFileName(entry.img)) __builtin_trap();
    return 0;
}
