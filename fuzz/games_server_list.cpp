// The server's More games list ("moregames.global.settings") of any content, as a visit reads
// it against a stored list of two games: what it takes has links new to the stored list,
// plain keys and openable links, and pictures numbered on after the stored ones.
#include <algorithm>

#include "FuzzApp.h"
#include "StoredText.h"
#include "screens/MoreGamesFetch.h"
#include "shell/SafeFileName.h"
#include "shell/SafeLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const lumetta::MoreGamesFetch fetch(fuzzApp().ctx());
    static const auto stored = nlohmann::json::parse(R"([{"img": "moregames.1.png", "url": "https://example.org/a"},
                                                         {"img": "moregames.2.png", "url": "https://example.org/b"}])");
    const auto table = storedTable(data, size);
    // A visit reads anything but a list as no list.
    const auto serverList = table && table->is_array() ? *table : nlohmann::json::array();
    const auto entries = fetch.newEntriesOf(stored, serverList);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& entry = entries[i];
        if (!lumetta::isSafeFileName(entry.pk) || !lumetta::isOpenableLink(entry.url) ||
            entry.url == "https://example.org/a" || entry.url == "https://example.org/b" ||
            entry.img != "moregames." + std::to_string(i + 3) + ".png")
            __builtin_trap();
    }
    return 0;
}
