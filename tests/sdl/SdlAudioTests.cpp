// The desktop's sounds on SDL's dummy audio driver: nothing is decoded and nothing plays before
// the device opens (after the first frame); the music asked for before then starts when it does.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/Console.h"
#include "platform/sdl/SdlAudio.h"

namespace fs = std::filesystem;
using platform::sdl::SdlAudio;

namespace {

// A second of a quiet tone as a 16-bit mono WAV file.
void writeWav(const fs::path& path) {
    // The sample count equals the rate, so the file lasts exactly one second; each sample takes
    // two bytes, which gives 44100 bytes of sound data.
    const std::uint32_t rate = 22050, samples = rate;
    std::ofstream out(path, std::ios::binary);
    // Both helpers write the integer's bytes as they lie in memory, which matches the
    // little-endian order of WAV on a little-endian machine.
    const auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    const auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size leaves out its own first eight bytes: 36 bytes of remaining header plus 44100
    // of samples make 44136.
    u32(36 + samples * 2);
    out << "WAVEfmt ";
    // In order: format chunk length, PCM, one channel, samples per second, bytes per second, bytes
    // per sample frame, bits per sample.
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    out << "data";
    u32(samples * 2);
    // A ramp from 0 to 1960 that restarts every 50 samples, so 441 times a second, and stays far
    // below the 16-bit peak of 32767.
    for (std::uint32_t i = 0; i < samples; ++i) u16(static_cast<std::uint16_t>((i % 50) * 40));
}

class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        // The process id keeps test processes that run at the same time out of each other's
        // directory, which TearDown deletes.
        dir = fs::temp_directory_path() / ("lumetta-audio-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        writeWav(dir / "music.wav");
        writeWav(dir / "click.wav");
        std::ofstream(dir / "broken.mp3") << "not a sound at all";
        console.setEcho(false);
        // said() and the failure message after open() read the kept lines.
        console.setKeepLines(true);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string path(const char* name) const { return (dir / name).string(); }
    bool said(const std::string& text) const {
        for (const auto& line : console.lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path dir;
    platform::Console console;
};

TEST_F(SdlAudioTest, TheMusicAskedForBeforeTheDeviceOpensStartsWhenItDoes) {
    SdlAudio audio(console);
    // A missing file is refused even without a device, whereas broken.mp3 below is accepted until
    // it has to be decoded.
    EXPECT_FALSE(audio.loadSound(path("missing.wav")));
    auto music = audio.loadSound(path("music.wav"));
    auto click = audio.loadSound(path("click.wav"));
    ASSERT_TRUE(music && click);
    audio.play(music, {.channel = 30, .loops = -1, .fadeInMs = 10});
    audio.play(click, {.channel = 1});
    EXPECT_FALSE(audio.hasDevice());
    EXPECT_TRUE(audio.isPlaying(30)) << "the loop waits for the device";
    EXPECT_FALSE(audio.isPlaying(1)) << "a sound played once before the device opens is missed";

    audio.open();
    ASSERT_TRUE(audio.hasDevice()) << (console.lines().empty() ? "" : console.lines().back());
    EXPECT_TRUE(audio.isPlaying(30));
    EXPECT_FALSE(audio.isPlaying(1));
    audio.play(click, {.channel = 1});
    EXPECT_TRUE(audio.isPlaying(1));
    audio.stop(30);
    EXPECT_FALSE(audio.isPlaying(30));
}

TEST_F(SdlAudioTest, ALoopStoppedBeforeTheDeviceOpensNeverStarts) {
    SdlAudio audio(console);
    auto music = audio.loadSound(path("music.wav"));
    audio.play(music, {.channel = 30, .loops = -1});
    audio.stop(30);
    audio.open();
    ASSERT_TRUE(audio.hasDevice());
    EXPECT_FALSE(audio.isPlaying(30));
}

TEST_F(SdlAudioTest, ASoundThatDoesNotDecodeIsSaidAndPlaysNothing) {
    SdlAudio audio(console);
    auto early = audio.loadSound(path("broken.mp3"));
    ASSERT_TRUE(early) << "not decoded before the device opens";
    audio.play(early, {.channel = 30, .loops = -1});
    audio.open();
    ASSERT_TRUE(audio.hasDevice());
    // The early load gave a usable handle, so the decoding failure can only show up here, as a
    // console line and a silent channel.
    EXPECT_TRUE(said("[Sounds] cannot decode " + path("broken.mp3")));
    EXPECT_FALSE(audio.isPlaying(30));
    EXPECT_FALSE(audio.loadSound(path("broken.mp3"))) << "once the device is open a sound is decoded at once";
}

} // namespace
