// The sound settings file "lumetta.sounds" of any content, through the decoder its load uses:
// any object gives settings, anything else none (the load then stores the defaults).
#include "StoredText.h"
#include "shell/SoundPlayer.h"
#include "shell/SoundSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto table = storedTable(data, size);
    if (!table) return 0;
    if (lumetta::SoundPlayer::settingsFrom(*table).has_value() != table->is_object()) __builtin_trap();
    return 0;
}
