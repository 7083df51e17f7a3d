// Sounds and music on the desktop through SDL_mixer: every sound decoded whole into memory,
// 31 channels (0 to 30), fade-in and loops per play, a volume per channel scaled by the master.
//
// The device is opened, and the sounds loaded until then are decoded, by open(), which the
// backend calls once the first frame is on the screen: SDL_mixer and its decoders are not
// loaded before that frame. Until then every sound is silent; a loop asked for meanwhile (the
// music) starts when the device opens.
//
// Without an audio device (a server, a container) it runs silent: it says so once and keeps
// the volumes and which loops would be playing, so the app behaves as with sound.
//
//   SdlAudio audio(console);
//   auto music = audio.loadSound(path);                    // not decoded yet
//   audio.play(music, {.channel = 30, .loops = -1});        // waits for the device
//   audio.open();                                           // after the first frame: it plays
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/Audio.h"
#include "platform/Console.h"

namespace platform::sdl {

struct MixerLibrary;
class SdlSound;

class SdlAudio : public Audio {
public:
    explicit SdlAudio(Console& console);
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    // Opens the device (once) and decodes every sound loaded so far; the loops asked for
    // meanwhile start. Without a device or SDL_mixer it stays silent.
    void open();
    bool hasDevice() const { return m_state == State::Open; }

    SoundPtr loadSound(const std::string& fullPath) override;
    void play(const SoundPtr& sound, const PlayOptions& options) override;
    void stop(int channel) override;
    bool isPlaying(int channel) const override;
    void setVolume(int channel, double volume) override;
    double volume(int channel) const override;
    void setMasterVolume(double volume) override;
    double masterVolume() const override { return m_master; }

private:
    enum class State { Waiting, Open, Silent };
    static constexpr int kChannels = kMaxChannel + 1;
    static bool isChannel(int channel) { return channel >= 0 && channel < kChannels; }
    void applyVolume(int channel);
    void start(int channel, const SoundPtr& sound, const PlayOptions& options);
    bool decode(SdlSound& sound);

    struct Loop {
        SoundPtr sound;
        PlayOptions options;
    };

    Console& m_console;
    State m_state = State::Waiting;
    const MixerLibrary* m_mix = nullptr;
    double m_master = 1.0;
    std::array<double, kChannels> m_volumes;
    std::array<SoundPtr, kChannels> m_playing{};   // keeps a playing chunk alive
    std::array<Loop, kChannels> m_loops{};         // not open: loops that would play
    std::vector<std::weak_ptr<SdlSound>> m_undecoded; // loaded before the device opened
};

} // namespace platform::sdl
