#include "platform/sdl/SdlAudio.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include <SDL.h>
#include <SDL_mixer.h>

namespace platform::sdl {

namespace {

class SdlSound : public Sound {
public:
    SdlSound(std::string path, Mix_Chunk* chunk) : m_path(std::move(path)), m_chunk(chunk) {}
    ~SdlSound() override {
        if (m_chunk) Mix_FreeChunk(m_chunk);
    }
    const std::string& path() const override { return m_path; }
    Mix_Chunk* chunk() const { return m_chunk; }

private:
    std::string m_path;
    Mix_Chunk* m_chunk; // null in silent mode
};

} // namespace

SdlAudio::SdlAudio(Console& console) : m_console(console) {
    m_volumes.fill(1.0);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        m_console.print(std::string("[Sounds] no audio device, running silent: ") + SDL_GetError());
        return;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
        m_console.print(std::string("[Sounds] no audio device, running silent: ") + Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    m_open = true;
    Mix_AllocateChannels(kChannels);
    for (int channel = 0; channel < kChannels; ++channel) applyVolume(channel);
}

SdlAudio::~SdlAudio() {
    if (!m_open) return;
    Mix_HaltChannel(-1);
    for (auto& sound : m_playing) sound.reset();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SoundPtr SdlAudio::loadSound(const std::string& fullPath) {
    if (!m_open) {
        // Nothing to decode into; a sound that exists still counts as loaded.
        std::error_code error;
        if (!std::filesystem::is_regular_file(fullPath, error)) return nullptr;
        return std::make_shared<SdlSound>(fullPath, nullptr);
    }
    Mix_Chunk* chunk = Mix_LoadWAV(fullPath.c_str());
    if (!chunk) return nullptr;
    return std::make_shared<SdlSound>(fullPath, chunk);
}

void SdlAudio::play(const SoundPtr& sound, const PlayOptions& options) {
    if (!sound || !isChannel(options.channel)) return;
    const int channel = options.channel;
    if (!m_open) {
        m_silentLoops[channel] = options.loops < 0;
        return;
    }
    auto* sdlSound = static_cast<SdlSound*>(sound.get());
    if (!sdlSound->chunk()) return;
    Mix_HaltChannel(channel);
    m_playing[channel] = sound;
    applyVolume(channel);
    const int fadeMs = static_cast<int>(std::lround(options.fadeInMs));
    const int result = fadeMs > 0 ? Mix_FadeInChannel(channel, sdlSound->chunk(), options.loops, fadeMs)
                                  : Mix_PlayChannel(channel, sdlSound->chunk(), options.loops);
    if (result < 0) m_playing[channel].reset();
}

void SdlAudio::stop(int channel) {
    if (!isChannel(channel)) return;
    m_silentLoops[channel] = false;
    if (!m_open) return;
    Mix_HaltChannel(channel);
    m_playing[channel].reset();
}

bool SdlAudio::isPlaying(int channel) const {
    if (!isChannel(channel)) return false;
    if (!m_open) return m_silentLoops[channel];
    return Mix_Playing(channel) != 0;
}

void SdlAudio::setVolume(int channel, double volume) {
    if (!isChannel(channel)) return;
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
    if (!m_open) return;
    Mix_Volume(channel, static_cast<int>(std::lround(m_volumes[channel] * m_master * MIX_MAX_VOLUME)));
}

} // namespace platform::sdl
