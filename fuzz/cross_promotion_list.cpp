// The cross-promotion list as stored ("ru.reklama.json"), of any content, through the decoding
// its load and the server's list go through: entries of text, link and headline, unsafe links
// left out. The app is made once; each input replaces its list in memory only.
#include "FuzzApp.h"
#include "StoredText.h"
#include "outreach/Reklama.h"
#include "shell/SafeLink.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& reklama = *fuzzApp().ctx().reklama;
    const auto table = storedTable(data, size);
    reklama.adsClear();
    if (!table || !reklama.adsRead(*table)) return 0;
    for (const auto& entry : *reklama.list()) {
        if (entry.name.empty() || entry.text.empty() || !lumetta::isOpenableLink(entry.url)) __builtin_trap();
    }
    if (reklama.adsSize() > 0 && !reklama.getValue()) __builtin_trap(); // a listed ad can be picked
    return 0;
}
