// Sounds and music on the desktop through SDL_mixer: every sound decoded whole into memory,
// 31 channels (0 to 30), fade-in and loops per play, a volume per channel scaled by the master.
//
// Without an audio device (a server, a container) it runs silent: it says so once and keeps
// the volumes and which loops would be playing, so the app behaves as with sound.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/Audio.h"
#include "platform/Console.h"

struct Mix_Chunk;

namespace platform::sdl {

class SdlAudio : public Audio {
public:
    explicit SdlAudio(Console& console);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool hasDevice() const { return m_open; }

    SoundPtr loadSound(const std::string& fullPath) override;
    void play(const SoundPtr& sound, const PlayOptions& options) override;
    void stop(int channel) override;
    bool isPlaying(int channel) const override;
    void setVolume(int channel, double volume) override;
    double volume(int channel) const override;
    void setMasterVolume(double volume) override;
    double masterVolume() const override { return m_master; }

private:
    static constexpr int kChannels = kMaxChannel + 1;
    static bool isChannel(int channel) { return channel >= 0 && channel < kChannels; }
    void applyVolume(int channel);

    Console& m_console;
    bool m_open = false;
    double m_master = 1.0;
    std::array<double, kChannels> m_volumes;
    std::array<SoundPtr, kChannels> m_playing{};    // keeps a playing chunk alive
    std::array<bool, kChannels> m_silentLoops{};     // without a device: loops that would play
};

} // namespace platform::sdl
