// Tap sounds by name, the music on channel 30, and the stored switches.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "shell/AppContext.h"
#include "shell/LocalFs.h"
#include "shell/SoundPlayer.h"

namespace {

using lumetta::testing::AppHarness;
using platform::headless::AudioCall;

// Drives the sound player inside a whole app started by AppHarness and reads the result from the
// headless audio backend's record of calls per channel. Tap sounds are expected on channel 1 and
// music on channel 30. Both depend on the switches in ctx.sounds, which start() fills from the
// stored file or from defaults. Tests that need particular stored content must write it before
// start(), while later changes are made directly on ctx.sounds.
std::string fileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// Adds one for each Play call and ignores volume and other calls. It counts sounds started so far,
// whether or not they are still playing.
int playsOn(AppHarness& app, int channel) {
    int n = 0;
    for (const auto& call : app.backend().audio().callsOn(channel)) n += call.kind == AudioCall::Kind::Play;
    return n;
}

struct TapCase {
    const char* name;
    const char* file;
};

class TapSound : public ::testing::TestWithParam<TapCase> {};

// Each row gets its own app, so the first call on channel 1 belongs to this tap. A loop count of 0
// means the sound is played once.
TEST_P(TapSound, PlaysTheSoundOfItsNameOnChannelOne) {
    AppHarness app;
    app.start();
    app.ctx().soundPlayer->play_sound_on_tap(GetParam().name);
    const auto calls = app.backend().audio().callsOn(1);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(fileName(calls.front().path), GetParam().file);
    EXPECT_EQ(calls.front().loops, 0);
}

// Near names matter here: "back_button-s" and "back_button-m" give streak.mp3, but plain
// "back_button" gives click.mp3, as does a name that matches nothing. "tablo_lamp2" sounds like
// "lamp2", while "virus1" differs from the other two viruses.
INSTANTIATE_TEST_SUITE_P(Names, TapSound,
                         ::testing::Values(TapCase{"lamp2", "screen.mp3"}, TapCase{"screen1", "screen.mp3"},
                                           TapCase{"tablo_lamp2", "screen.mp3"}, TapCase{"knopka_pointer", "screen.mp3"},
                                           TapCase{"virus1", "green.mp3"}, TapCase{"virus2", "fiolet.mp3"},
                                           TapCase{"virus3ruka", "fiolet.mp3"}, TapCase{"leiko1", "yellow.mp3"},
                                           TapCase{"bottle", "yellow.mp3"}, TapCase{"update", "update.mp3"},
                                           TapCase{"dyk_tip", "update.mp3"}, TapCase{"back_button-s", "streak.mp3"},
                                           TapCase{"back_button-m", "streak.mp3"}, TapCase{"close_settings", "streak.mp3"},
                                           TapCase{"close_social", "streak.mp3"}, TapCase{"close_doYouKnow", "streak.mp3"},
                                           TapCase{"kettlebot", "kettlebot.mp3"}, TapCase{"store", "click.mp3"},
                                           TapCase{"back_button", "click.mp3"}, TapCase{"pointer1", "click.mp3"},
                                           TapCase{"не опознанный объект!", "click.mp3"}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so other
                             // bytes become underscores. The unsigned char matters because isalnum
                             // is undefined for negative values, which Cyrillic bytes can be. The
                             // index keeps names unique: "back_button-s" becomes back_button_s_11.
                             std::string n;
                             for (unsigned char ch : std::string(info.param.name)) n += std::isalnum(ch) ? char(ch) : '_';
                             return n + "_" + std::to_string(info.index);
                         });

TEST(SoundSettings, FirstStartStoresBothOnAndStartsTheMusic) {
    AppHarness app;
    app.start();
    // Parsing with exceptions off turns a missing or broken file into a discarded value, so the
    // comparison fails instead of the test throwing.
    auto stored = nlohmann::json::parse(app.readStoredFile("lumetta.sounds").value_or(""), nullptr, false);
    EXPECT_EQ(stored, (nlohmann::json{{"isMusic", true}, {"isSound", true}}));
    EXPECT_TRUE(app.containsLine("[Sounds] сохраненo"));

    auto& audio = app.backend().audio();
    EXPECT_EQ(fileName(audio.playingPath(30)), "music.mp3");
    const auto music = audio.callsOn(30).front();
    EXPECT_EQ(music.loops, -1);
    EXPECT_EQ(music.fadeInMs, 10);
    EXPECT_EQ(audio.volume(30), 1);
}

TEST(SoundSettings, AllNineSoundsAreLoadedAtLoad) {
    AppHarness app;
    // load() without start() is enough: the sounds must be ready before anything is played.
    app.load();
    EXPECT_EQ(app.backend().audio().loaded().size(), 9u);
}

TEST(SoundSettings, AStoredFileWithOnlyMusicLeavesTapSoundsOff) {
    AppHarness app;
    app.writeStoredFile("lumetta.sounds", R"({"isMusic": true})");
    app.start();
    // A key absent from an existing file counts as off; the both-on defaults apply only when there
    // is no usable file.
    EXPECT_FALSE(app.ctx().sounds->isSound);
    app.ctx().soundPlayer->play_sound_on_tap("store");
    EXPECT_EQ(playsOn(app, 1), 0);
    EXPECT_TRUE(app.backend().audio().isPlaying(30));
    EXPECT_FALSE(app.containsLine("[Sounds] сохраненo")); // a file was there: nothing rewritten
}

TEST(SoundSettings, ADamagedFileGivesTheDefaultsStoredAtOnce) {
    AppHarness app;
    // The JSON is cut off in the middle of a value, so it cannot be parsed at all.
    app.writeStoredFile("lumetta.sounds", "{\"isMusic\": fal");
    app.start();
    EXPECT_TRUE(app.ctx().sounds->isMusic && app.ctx().sounds->isSound);
    EXPECT_EQ(nlohmann::json::parse(*app.readStoredFile("lumetta.sounds"))["isSound"], true);
}

TEST(SoundSettings, TapSoundsOffSilenceTapsButNotTheMusic) {
    AppHarness app;
    app.start();
    // Changed in memory with no save: the player reads the switch at the moment of the tap.
    app.ctx().sounds->isSound = false;
    app.ctx().soundPlayer->play_sound_on_tap("lamp1");
    EXPECT_EQ(playsOn(app, 1), 0);
    EXPECT_TRUE(app.backend().audio().isPlaying(30));
}

TEST(SoundSettings, MusicSwitchStopsAndRestartsWithoutASecondCopy) {
    AppHarness app;
    app.start();
    auto& player = *app.ctx().soundPlayer;
    auto& audio = app.backend().audio();

    app.ctx().sounds->isMusic = false;
    // play_music also does the stopping: it looks at isMusic and silences the channel when the
    // switch is off.
    player.play_music();
    EXPECT_FALSE(audio.isPlaying(30));

    app.ctx().sounds->isMusic = true;
    player.play_music();
    player.play_music(); // the tap-sound switch also calls it
    EXPECT_TRUE(audio.isPlaying(30));
    EXPECT_EQ(audio.callsOn(30).back().kind, AudioCall::Kind::Volume);
    // One play from start() and one from each of the two calls after the switch went back on; the
    // call made while it was off adds none.
    EXPECT_EQ(playsOn(app, 30), 3); // each a replacement of what channel 30 held, never a mix
}

TEST(SoundSettings, AFailedSaveIsSaidOnTheConsole) {
    AppHarness app;
    app.start();
    // Returning true makes whichever save step asks the hook fail, so the write cannot succeed.
    app.ctx().localfs->setFaultHook([](lumetta::LocalFs::SaveStep) { return true; });
    // A switch changed: settings as the disk already holds them would need no write at all.
    app.ctx().sounds->isSound = !app.ctx().sounds->isSound;
    app.ctx().soundPlayer->save_sounds();
    EXPECT_TRUE(app.containsLine("[Sounds] Не удалось сохранить!"));
}

TEST(SoundSettings, AChannelOutOfRangeBecomesTheTapChannel) {
    AppHarness app;
    app.start();
    auto& player = *app.ctx().soundPlayer;
    // The values lie just below the range, just above it and far above it. None is dropped: all
    // three plays land on channel 1.
    for (int channel : {-1, 31, 99}) player.play_sound(player.a_click, channel);
    EXPECT_EQ(playsOn(app, 1), 3);
}

} // namespace
