/*
 * Chooses a sound by the name of what was tapped and plays it, and runs the looping music, both as
 * the switches in ctx.sounds allow. A tap goes from play_sound_on_tap through soundForTap to
 * play_sound, which stays silent when the switch is off or the sound is missing. load_sounds fills
 * ctx.sounds from the stored table, or stores defaults, and then sets the music going or stops it.
 * The sound files must be loaded before that, or there is no music to start.
 */
#include "shell/SoundPlayer.h"

#include "shell/AppContext.h"
#include "shell/LocalFs.h"
#include "shell/ShapedTable.h"

namespace lumetta {

namespace {

const char* const kSoundsFile = "lumetta.sounds";

// Searching backwards from position 0 can match only at the start, so the rest of the string is
// not scanned.
bool startsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// "back_button-m", "back_button-s", ...: the name without its last two characters.
bool isBackButton(const std::string& name) {
    // "back_button-m" loses "-m" and matches; a bare "back_button" is cut to "back_butt" and does
    // not, so it gets the click.
    return name.size() >= 2 && name.substr(0, name.size() - 2) == "back_button";
}

// A key that is absent or not a boolean counts as off, as a half-written file from an older
// build would have it.
bool flag(const nlohmann::json& table, const char* key) {
    auto it = table.find(key);
    return it != table.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

void SoundPlayer::loadSoundFiles() {
    auto& audio = m_ctx.platform.audio;
    auto& files = m_ctx.platform.files;
    const auto load = [&](const char* file) { return audio.loadSound(files.path(file, platform::BaseDir::Resources)); };
    a_screen = load("screen.mp3");
    a_update = load("update.mp3");
    a_green_virus = load("green.mp3");
    a_fiolet_virus = load("fiolet.mp3");
    a_yellow_virus = load("yellow.mp3");
    a_kettlebot = load("kettlebot.mp3");
    a_streak = load("streak.mp3");
    a_click = load("click.mp3");
    a_music = load("music.mp3");
}

void SoundPlayer::play_sound(const platform::SoundPtr& sound, int channel) {
    // Until load_sounds has filled ctx.sounds there are no switches, and that counts as off.
    if (!m_ctx.sounds || !m_ctx.sounds->isSound) return;
    if (!sound) return;
    if (channel < 0 || channel > platform::kMaxChannel) channel = kTapChannel;
    m_ctx.platform.audio.play(sound, {.channel = channel});
    m_ctx.platform.audio.setVolume(channel, 1);
}

// Returns a reference to a member, so it is valid only as long as the player, and a later
// loadSoundFiles changes what it refers to.
const platform::SoundPtr& SoundPlayer::soundForTap(const std::string& name) const {
    if (startsWith(name, "lamp") || startsWith(name, "screen") || startsWith(name, "tablo") || name == "knopka_pointer")
        return a_screen;
    // Only the exact name "virus1" is green; "virus2" and even "virus10" get the other sound.
    if (startsWith(name, "virus")) return name == "virus1" ? a_green_virus : a_fiolet_virus;
    if (startsWith(name, "leiko") || name == "bottle") return a_yellow_virus;
    if (name == "update" || name == "dyk_tip") return a_update;
    if (isBackButton(name) || name == "close_settings" || name == "close_social" || name == "close_doYouKnow")
        return a_streak;
    if (name == "kettlebot") return a_kettlebot;
    return a_click;
}

void SoundPlayer::play_sound_on_tap(const std::string& name) { play_sound(soundForTap(name), kTapChannel); }

void SoundPlayer::play_music() {
    auto& audio = m_ctx.platform.audio;
    if (m_ctx.sounds && m_ctx.sounds->isMusic) {
        // play() replaces what the channel holds, so a second call restarts rather than doubles.
        if (a_music) audio.play(a_music, {.channel = kMusicChannel, .loops = -1, .fadeInMs = 10});
        audio.setVolume(kMusicChannel, 1);
    } else {
        audio.stop(kMusicChannel);
    }
}

void SoundPlayer::save_sounds() {
    const SoundSettings s = m_ctx.sounds.value_or(SoundSettings{});
    const nlohmann::json table = {{"isMusic", s.isMusic}, {"isSound", s.isSound}};
    // Having no localfs counts as a failed save and is logged as one.
    const bool saved = m_ctx.localfs && m_ctx.localfs->saveTable(table, kSoundsFile);
    m_ctx.log(saved ? "[Sounds] сохраненo" : "[Sounds] Не удалось сохранить!");
}

std::optional<SoundSettings> SoundPlayer::settingsFrom(const nlohmann::json& table) {
    if (!table.is_object()) return std::nullopt;
    // An empty record {} is still a record, so it switches both off; it does not bring back the
    // defaults.
    return SoundSettings{.isMusic = flag(table, "isMusic"), .isSound = flag(table, "isSound")};
}

void SoundPlayer::load_sounds() {
    // Unlike save_sounds, this needs ctx.localfs to be set already.
    const std::optional<nlohmann::json> table = loadShapedTable(*m_ctx.localfs, kSoundsFile, isRecordTable);
    if (auto settings = table ? settingsFrom(*table) : std::nullopt) {
        m_ctx.sounds = settings;
    } else {
        // Set before saving, because save_sounds writes whatever ctx.sounds holds.
        m_ctx.sounds = SoundSettings{};
        save_sounds();
    }
    play_music();
}

} // namespace lumetta
