// The sound settings file "lumetta.sounds" of any content.
#include "FuzzApp.h"
#include "shell/SoundPlayer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto& app = fuzzApp();
    app.store("lumetta.sounds", data, size);
    app.ctx().soundPlayer->load_sounds();
    if (!app.ctx().sounds) __builtin_trap(); // always some settings after a load
    return 0;
}
