// Tap sounds, the background music and the two switches that silence them.
//
//   player.loadSoundFiles();              // at load: all nine, whole, so a tap never waits
//   player.load_sounds();                 // at the start event: "lumetta.sounds", then the music
//   player.play_sound_on_tap("virus2");   // fiolet.mp3 on channel 1, if tap sounds are on
//
// Tap sounds play on channel 1, the music on channel 30. The switches live in ctx.sounds.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Audio.h"

namespace lumetta {

struct AppContext;
struct SoundSettings; // shell/SoundSettings.h

class SoundPlayer {
public:
    static constexpr int kTapChannel = 1;
    static constexpr int kMusicChannel = 30;

    explicit SoundPlayer(AppContext& ctx) : m_ctx(ctx) {}

    void loadSoundFiles();

    // Once, on `channel` (outside 0..30 becomes 1), when tap sounds are on and the sound exists.
    void play_sound(const platform::SoundPtr& sound, int channel);
    void play_sound_on_tap(const std::string& name);
    // Channel 30 follows isMusic: the music from its start, or silence. Never two copies.
    void play_music();
    void save_sounds();
    // Reads the switches, or stores the defaults at once when there are none; then play_music.
    void load_sounds();
    // The switches a stored table holds; none when it is not an object.
    static std::optional<SoundSettings> settingsFrom(const nlohmann::json& table);

    // The tap sound of a name (the first matching rule decides); null before the files load.
    const platform::SoundPtr& soundForTap(const std::string& name) const;

    platform::SoundPtr a_screen, a_update, a_green_virus, a_fiolet_virus, a_yellow_virus, a_kettlebot, a_streak,
        a_click, a_music;

private:
    AppContext& m_ctx;
};

} // namespace lumetta
