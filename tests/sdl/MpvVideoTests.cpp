// The desktop's film player for real: libmpv plays a demo episode's video with null video and
// audio outputs (no screen or sound card needed) and the app hears of the end on its thread.
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/Console.h"
#include "platform/Runtime.h"
#include "platform/sdl/MpvVideo.h"

namespace {

// Frames with short real pauses until `done` holds or the bound passes: the film runs in real time.
bool pumpUntil(platform::Runtime& runtime, const std::function<bool()>& done, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        runtime.frame(runtime.now() + platform::kFrameMs);
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

const std::string kDemoVideo = std::string(LUMETTA_CONTENT_DIR) + "/episodes/1/video.mp4";
const platform::sdl::MpvVideo::OptionOverrides kHeadless = {{"vo", "null"}, {"ao", "null"}, {"force-window", "no"}};

TEST(MpvVideo, ADemoFilmPlaysToItsEndAndTheEndArrivesOnTheEventThread) {
    ASSERT_TRUE(std::filesystem::exists(kDemoVideo)) << kDemoVideo;
    platform::Runtime runtime({1280, 800});
    platform::Console console;
    platform::sdl::MpvVideo video(runtime, console, [] { return 0; }, kHeadless);

    int ends = 0;
    const auto eventThread = std::this_thread::get_id();
    std::thread::id endedOn;
    video.play(kDemoVideo, [&] {
        ++ends;
        endedOn = std::this_thread::get_id();
    });
    EXPECT_TRUE(video.isPlaying());
    ASSERT_TRUE(pumpUntil(runtime, [&] { return ends > 0; }, 60)) << "the four-second film never ended";
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(endedOn, eventThread);
    EXPECT_FALSE(video.isPlaying());
    for (const auto& line : console.lines()) EXPECT_EQ(line.find("could not"), std::string::npos) << line;
}

TEST(MpvVideo, FilmsPlayOneAfterAnotherEachWithItsOwnEnd) {
    ASSERT_TRUE(std::filesystem::exists(kDemoVideo)) << kDemoVideo;
    platform::Runtime runtime({1280, 800});
    platform::Console console;
    auto shortened = kHeadless;
    shortened.emplace_back("end", "0.5"); // half a second of each is enough to end it
    platform::sdl::MpvVideo video(runtime, console, [] { return 0; }, shortened);
    std::vector<int> ended;
    for (int film = 1; film <= 2; ++film) {
        video.play(kDemoVideo, [&ended, film] { ended.push_back(film); });
        ASSERT_TRUE(pumpUntil(runtime, [&] { return ended.size() == static_cast<std::size_t>(film); }, 30)) << film;
    }
    EXPECT_EQ(ended, (std::vector<int>{1, 2}));
    EXPECT_FALSE(video.isPlaying());
}

TEST(MpvVideo, AFileThatIsNoFilmStillEndsSoTheAppGoesOn) {
    const auto bogus = std::filesystem::temp_directory_path() / ("lumetta-not-a-film-" + std::to_string(::getpid()) + ".mp4");
    { std::FILE* f = std::fopen(bogus.c_str(), "wb"); std::fputs("not a film", f); std::fclose(f); }
    platform::Runtime runtime({1280, 800});
    platform::Console console;
    platform::sdl::MpvVideo video(runtime, console, [] { return 0; }, kHeadless);
    int ends = 0;
    video.play(bogus.string(), [&] { ++ends; });
    EXPECT_TRUE(pumpUntil(runtime, [&] { return ends > 0; }, 30));
    std::filesystem::remove(bogus);
}

} // namespace
