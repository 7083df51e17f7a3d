// The cross-promotion list as stored ("ru.reklama.json"), of any content: the same decoding
// the server's list goes through (entries of text, link and headline, unsafe links left out).
#include "FuzzApp.h"
#include "outreach/Reklama.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = fuzzApp();
    auto& reklama = *app.ctx().reklama;
    app.store(app.ctx().profile.language + ".reklama.json", data, size);
    reklama.adsClear();
    reklama.adsLoad();
    if (reklama.adsSize() > 0 && !reklama.getValue()) __builtin_trap(); // a listed ad can be picked
    return 0;
}
