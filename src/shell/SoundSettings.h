// The two switches of the settings window, held in ctx.sounds and stored in "lumetta.sounds"
// by the sound player (shell/SoundPlayer.h), which also reads them back.
//
//   const SoundSettings s = ctx.sounds.value_or(SoundSettings{});   // none until the start event
//   if (s.isSound) play_sound(a_click, SoundPlayer::kTapChannel);
#pragma once

namespace lumetta {

struct SoundSettings {
    bool isMusic = true;
    bool isSound = true;
};

} // namespace lumetta
