// Audio that plays nothing but remembers everything: which sound each channel plays, every
// play, stop and volume call in order, and the master volume. Loading checks that the file is
// really there and readable, so a missing sound fails as it would on the device.
//
//   audio.isPlaying(30);                       // the music
//   audio.callsOn(1).back().path;              // the last sound of the tap channel
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace platform::headless {

struct AudioCall {
    enum class Kind { Play, Stop, Volume, MasterVolume };
    Kind kind = Kind::Play;
    int channel = 0;       // -1 for the master volume
    std::string path;      // Play
    int loops = 0;         // Play
    double fadeInMs = 0;   // Play
    double volume = 0;     // Volume, MasterVolume
};

class FakeAudio : public Audio {
public:
    SoundPtr loadSound(const std::string& fullPath) override;
    void play(const SoundPtr& sound, const PlayOptions& options) override;
    void stop(int channel) override;
    bool isPlaying(int channel) const override;
    void setVolume(int channel, double volume) override;
    double volume(int channel) const override;
    void setMasterVolume(double volume) override;
    double masterVolume() const override { return m_master; }

    // A sound that does not loop comes to its end (the fake has no durations of its own).
    void finish(int channel);
    // The path the channel plays, or empty.
    std::string playingPath(int channel) const;
    const std::vector<AudioCall>& log() const { return m_log; }
    std::vector<AudioCall> callsOn(int channel) const;
    const std::vector<std::string>& loaded() const { return m_loaded; }

private:
    struct Channel {
        SoundPtr sound;
        bool playing = false;
        double volume = 1;
    };
    static bool valid(int channel) { return channel >= 0 && channel <= kMaxChannel; }
    std::array<Channel, kMaxChannel + 1> m_channels{};
    std::vector<AudioCall> m_log;
    std::vector<std::string> m_loaded;
    double m_master = 1;
};

} // namespace platform::headless
