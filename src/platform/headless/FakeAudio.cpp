/*
 * Stands in for an audio device by keeping a sound, a playing flag and a volume for each channel.
 * Accepted play, stop and volume calls are logged and applied to that state, so a test can read
 * both the history and the result. Time plays no part: a channel counts as playing until stop() or
 * finish() is called on it.
 */
#include "platform/headless/FakeAudio.h"

#include <algorithm>
#include <fstream>

namespace platform::headless {

namespace {

class FakeSound : public Sound {
public:
    explicit FakeSound(std::string path) : m_path(std::move(path)) {}
    const std::string& path() const override { return m_path; }

private:
    std::string m_path;
};

double unit(double v) { return std::clamp(v, 0.0, 1.0); }

} // namespace

SoundPtr FakeAudio::loadSound(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    char probe;
    // Opening a directory succeeds on Linux; reading from it does not.
    if (!in || !in.read(&probe, 1)) return nullptr;
    m_loaded.push_back(fullPath);
    return std::make_shared<FakeSound>(fullPath);
}

void FakeAudio::play(const SoundPtr& sound, const PlayOptions& options) {
    if (!sound || !valid(options.channel)) return;
    m_log.push_back({AudioCall::Kind::Play, options.channel, sound->path(), options.loops, options.fadeInMs, 0});
    auto& c = m_channels[options.channel];
    c.sound = sound;
    c.playing = true;
}

void FakeAudio::stop(int channel) {
    if (!valid(channel)) return;
    m_log.push_back({AudioCall::Kind::Stop, channel, {}, 0, 0, 0});
    // The flag and the sound change together here, in play() and in finish(); playingPath()
    // depends on that when it dereferences the sound.
    m_channels[channel].playing = false;
    m_channels[channel].sound = nullptr;
}

bool FakeAudio::isPlaying(int channel) const {
    return valid(channel) && m_channels[channel].playing;
}

void FakeAudio::setVolume(int channel, double volume) {
    if (!valid(channel)) return;
    // The log holds the clamped value: a call with 1.5 is recorded as 1.
    m_log.push_back({AudioCall::Kind::Volume, channel, {}, 0, 0, unit(volume)});
    m_channels[channel].volume = unit(volume);
}

double FakeAudio::volume(int channel) const {
    return valid(channel) ? m_channels[channel].volume : 0;
}

void FakeAudio::setMasterVolume(double volume) {
    m_log.push_back({AudioCall::Kind::MasterVolume, -1, {}, 0, 0, unit(volume)});
    m_master = unit(volume);
}

// Clears the channel as stop() does but adds nothing to the log, so the log does not show a stop.
void FakeAudio::finish(int channel) {
    if (!valid(channel)) return;
    m_channels[channel].playing = false;
    m_channels[channel].sound = nullptr;
}

std::string FakeAudio::playingPath(int channel) const {
    if (!isPlaying(channel)) return {};
    return m_channels[channel].sound->path();
}

std::vector<AudioCall> FakeAudio::callsOn(int channel) const {
    std::vector<AudioCall> calls;
    // Passing -1 selects the master volume calls, which are logged under that number.
    std::copy_if(m_log.begin(), m_log.end(), std::back_inserter(calls),
                 [&](const AudioCall& c) { return c.channel == channel; });
    return calls;
}

} // namespace platform::headless
