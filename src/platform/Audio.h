// Sounds loaded whole into memory and played on numbered channels 0 to 30.
//
//   auto click = audio.loadSound(resources + "/click.mp3");
//   audio.play(click, {.channel = 1});
//   audio.play(music, {.channel = 30, .loops = -1, .fadeInMs = 10});
//
// The master volume scales every channel; a channel's own volume is set separately.
#pragma once

#include <memory>
#include <string>

namespace platform {

inline constexpr int kMaxChannel = 30;

class Sound {
public:
    virtual ~Sound() = default;
    virtual const std::string& path() const = 0;
};

using SoundPtr = std::shared_ptr<Sound>;

struct PlayOptions {
    int channel = 1;
    int loops = 0;        // extra repeats; -1 without end
    double fadeInMs = 0;
};

class Audio {
public:
    virtual ~Audio() = default;
    virtual SoundPtr loadSound(const std::string& fullPath) = 0; // null when it cannot be loaded
    virtual void play(const SoundPtr& sound, const PlayOptions& options) = 0; // replaces what the channel plays
    virtual void stop(int channel) = 0;
    virtual bool isPlaying(int channel) const = 0;
    virtual void setVolume(int channel, double volume) = 0; // 0 to 1
    virtual double volume(int channel) const = 0;
    virtual void setMasterVolume(double volume) = 0;        // 0 to 1
    virtual double masterVolume() const = 0;
};

} // namespace platform
