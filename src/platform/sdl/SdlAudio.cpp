/*
 * Plays decoded sounds on numbered mixer channels and keeps a record of what should sound while no
 * device is open. The state starts at Waiting, and open() moves it once, to Open or to Silent.
 * Before that, loadSound queues sounds for decoding and play stores loops by channel; open() then
 * works through both. Once Open, play goes straight to start(), which holds a reference to the
 * sound for as long as the mixer may read its chunk.
 */
#include "platform/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <SDL.h>

#include "platform/sdl/MixerLibrary.h"

namespace platform::sdl {

// Owns one decoded chunk, freed through the same library that loaded it, which is why setChunk
// takes both together.
class SdlSound : public Sound {
public:
    explicit SdlSound(std::string path) : m_path(std::move(path)) {}
    ~SdlSound() override {
        if (m_chunk) m_mix->FreeChunk(m_chunk);
    }
    const std::string& path() const override { return m_path; }
    Mix_Chunk* chunk() const { return m_chunk; }
    void setChunk(const MixerLibrary* mix, Mix_Chunk* chunk) {
        m_mix = mix;
        m_chunk = chunk;
    }

private:
    std::string m_path;
    const MixerLibrary* m_mix = nullptr;
    Mix_Chunk* m_chunk = nullptr; // none until decoded, and none when silent
};

SdlAudio::SdlAudio(Console& console) : m_console(console) {
    m_volumes.fill(1.0);
}

SdlAudio::~SdlAudio() {
    if (m_state != State::Open) return;
    // Channels stop before the references go, as dropping the last one frees a chunk that could
    // still be mixing.
    m_mix->HaltChannel(-1);
    for (auto& sound : m_playing) sound.reset();
    m_mix->CloseAudio();
    m_mix->Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::open() {
    if (m_state != State::Waiting) return;
    // Set first, so each early return below leaves the object silent and a second call does
    // nothing.
    m_state = State::Silent;
    m_mix = MixerLibrary::get(m_console);
    if (!m_mix) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_console.print(std::string("[Sounds] no audio device, running silent: ") + SDL_GetError());
        return;
    }
    m_mix->Init(MIX_INIT_MP3);
    // A buffer of 2048 frames at 44100 Hz is about 46 ms of sound.
    if (m_mix->OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        m_console.print(std::string("[Sounds] no audio device, running silent: ") + Mix_GetError());
        m_mix->Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    // Must come before the steps below: applyVolume does nothing in another state.
    m_state = State::Open;
    m_mix->AllocateChannels(kChannels);
    for (int channel = 0; channel < kChannels; ++channel) applyVolume(channel);
    // The queue holds weak references, so a sound its caller has already dropped is not decoded.
    for (const auto& waiting : m_undecoded)
        if (auto sound = waiting.lock()) decode(*sound);
    m_undecoded.clear();
    for (int channel = 0; channel < kChannels; ++channel) {
        // Each stored loop is taken out of its slot, since the slots count only while the device
        // is not open.
        Loop loop = std::move(m_loops[channel]);
        m_loops[channel] = {};
        if (loop.sound) start(channel, loop.sound, loop.options);
    }
}

bool SdlAudio::decode(SdlSound& sound) {
    Mix_Chunk* chunk = m_mix->LoadWAV(sound.path().c_str());
    if (!chunk) {
        m_console.print("[Sounds] cannot decode " + sound.path() + ": " + Mix_GetError());
        return false;
    }
    sound.setChunk(m_mix, chunk);
    return true;
}

SoundPtr SdlAudio::loadSound(const std::string& fullPath) {
    auto sound = std::make_shared<SdlSound>(fullPath);
    // With the device open, an undecodable file gives null at once; a queued one fails later, in
    // open(), and stays a sound without a chunk.
    if (m_state == State::Open) return decode(*sound) ? sound : nullptr;
    // Nothing to decode into yet (or ever): a sound that exists still counts as loaded.
    std::error_code error;
    if (!std::filesystem::is_regular_file(fullPath, error)) return nullptr;
    if (m_state == State::Waiting) m_undecoded.push_back(sound);
    return sound;
}

// While no device is open, a play that is not an endless loop also clears the loop stored on that
// channel, as it would have replaced it.
void SdlAudio::play(const SoundPtr& sound, const PlayOptions& options) {
    if (!sound || !isChannel(options.channel)) return;
    if (m_state != State::Open) {
        // A sound played once before the device opens is simply missed; a loop starts later.
        m_loops[options.channel] = options.loops < 0 ? Loop{sound, options} : Loop{};
        return;
    }
    start(options.channel, sound, options);
}

void SdlAudio::start(int channel, const SoundPtr& sound, const PlayOptions& options) {
    // The cast is unchecked, so the sound must be one made by loadSound.
    auto* sdlSound = static_cast<SdlSound*>(sound.get());
    if (!sdlSound->chunk()) return;
    // Halted before the reference is replaced, because that may free the chunk the channel was
    // playing.
    m_mix->HaltChannel(channel);
    m_playing[channel] = sound;
    applyVolume(channel);
    // A fade that rounds to 0 ms, such as 0.4, becomes a plain play.
    const int fadeMs = static_cast<int>(std::lround(options.fadeInMs));
    const int result = fadeMs > 0 ? m_mix->FadeInChannel(channel, sdlSound->chunk(), options.loops, fadeMs)
                                  : m_mix->PlayChannel(channel, sdlSound->chunk(), options.loops);
    if (result < 0) m_playing[channel].reset();
}

// Forgets a stored loop too, so open() will not start it.
void SdlAudio::stop(int channel) {
    if (!isChannel(channel)) return;
    m_loops[channel] = {};
    if (m_state != State::Open) return;
    m_mix->HaltChannel(channel);
    m_playing[channel].reset();
}

// Without a device the answer comes from the stored loops, so a one-off sound counts as not
// playing.
bool SdlAudio::isPlaying(int channel) const {
    if (!isChannel(channel)) return false;
    if (m_state != State::Open) return m_loops[channel].sound != nullptr;
    return m_mix->Playing(channel) != 0;
}

void SdlAudio::setVolume(int channel, double volume) {
    if (!isChannel(channel)) return;
    // Stored in every state; open() applies it to the channels later.
    m_volumes[channel] = std::clamp(volume, 0.0, 1.0);
    applyVolume(channel);
}

double SdlAudio::volume(int channel) const {
    return isChannel(channel) ? m_volumes[channel] : 0.0;
}

void SdlAudio::setMasterVolume(double volume) {
    m_master = std::clamp(volume, 0.0, 1.0);
    // SDL_mixer has no master for chunks: each channel carries its own volume times the master.
    for (int channel = 0; channel < kChannels; ++channel) applyVolume(channel);
}

void SdlAudio::applyVolume(int channel) {
    if (m_state != State::Open) return;
    // With a channel at 0.5 and the master at 0.5, the mixer gets 32 of its 128 steps.
    m_mix->Volume(channel, static_cast<int>(std::lround(m_volumes[channel] * m_master * MIX_MAX_VOLUME)));
}

} // namespace platform::sdl
