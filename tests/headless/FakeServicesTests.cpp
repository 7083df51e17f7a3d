// The recording fakes where a test needs more than a record: files that refuse the backup mark,
// sounds that must exist, push messages that wait for a listener.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/headless/HeadlessBackend.h"

using namespace platform;
using platform::headless::AudioCall;
using platform::headless::HeadlessBackend;

// The switch works in both directions and holds until it is changed, not just for the next call.
// Refused attempts are recorded too, so two successes and two refusals make 4 exclusions.
TEST(FakeFiles, ExclusionFromBackupFailsWhenToldTo) {
    HeadlessBackend backend;
    auto& files = backend.platform().files;
    const std::string path = files.path("ep1.ru.mp4", BaseDir::Documents);
    EXPECT_TRUE(files.excludeFromBackup(path));
    backend.files().setExcludeFromBackupFails(true);
    EXPECT_FALSE(files.excludeFromBackup(path));
    EXPECT_FALSE(files.excludeFromBackup(path));
    backend.files().setExcludeFromBackupFails(false);
    EXPECT_TRUE(files.excludeFromBackup(path));
    EXPECT_EQ(backend.files().exclusions().size(), 4u);
}

// Only the documents directory is given here, so the temporary one is the backend's own. The inner
// block ends the backend's life, and the path copied into fresh lets the test look for the
// directory afterwards.
TEST(FakeFiles, DirectoriesAreTheGivenOnesOrFreshPrivateOnes) {
    const auto given = std::filesystem::temp_directory_path() / "lumetta-given-docs";
    std::string fresh;
    {
        HeadlessBackend backend({.documentsDir = given.string()});
        EXPECT_EQ(backend.platform().files.directory(BaseDir::Documents), given.string());
        fresh = backend.platform().files.directory(BaseDir::Temporary);
        EXPECT_TRUE(std::filesystem::is_directory(fresh));
        EXPECT_NE(fresh, backend.platform().files.directory(BaseDir::Resources));
    }
    EXPECT_FALSE(std::filesystem::exists(fresh)) << "a private directory goes with its backend";
}

TEST(FakeAudio, OnlyReadableFilesLoadAndEveryCallIsLogged) {
    HeadlessBackend backend;
    auto& audio = backend.platform().audio;
    const std::string dir = backend.platform().files.directory(BaseDir::Resources);
    // Three bytes are enough: loading asks for a readable file, not for sound that can be decoded.
    std::ofstream(dir + "/click.mp3") << "ID3";
    EXPECT_EQ(audio.loadSound(dir + "/absent.mp3"), nullptr);
    EXPECT_EQ(audio.loadSound(dir), nullptr) << "a directory is no sound";
    auto click = audio.loadSound(dir + "/click.mp3");
    ASSERT_NE(click, nullptr);

    audio.play(click, {.channel = 30, .loops = -1, .fadeInMs = 10});
    audio.setVolume(30, 0.4);
    audio.setMasterVolume(0);
    // A master volume of 0 silences the channel without stopping it.
    EXPECT_TRUE(audio.isPlaying(30));
    EXPECT_FALSE(audio.isPlaying(1));
    EXPECT_DOUBLE_EQ(audio.volume(30), 0.4);
    EXPECT_DOUBLE_EQ(audio.masterVolume(), 0);
    audio.stop(30);
    EXPECT_FALSE(audio.isPlaying(30));

    // The master volume belongs to no channel, so the log for channel 30 holds just the play,
    // volume and stop calls, in the order they were made.
    const auto calls = backend.audio().callsOn(30);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, AudioCall::Kind::Play);
    EXPECT_EQ(calls[0].loops, -1);
    EXPECT_EQ(calls[0].fadeInMs, 10);
    EXPECT_EQ(calls[1].kind, AudioCall::Kind::Volume);
    EXPECT_EQ(calls[2].kind, AudioCall::Kind::Stop);
}

// The early message is handed over inside setListener itself, as no frame runs before the check.
// Once a listener is set, deliver() reaches it directly, and the waiting message is not repeated:
// two messages give two tokens.
TEST(FakePush, NotificationBeforeTheListenerWaitsForIt) {
    HeadlessBackend backend;
    backend.push().deliver({.type = "remoteRegistration", .token = "abc", .custom = nullptr, .raw = nullptr});
    std::vector<std::string> tokens;
    backend.platform().push.setListener([&](const Notification& n) { tokens.push_back(n.token); });
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0], "abc");
    backend.push().deliver({.type = "remote", .token = "", .custom = {{"id", 3}}, .raw = nullptr});
    EXPECT_EQ(tokens.size(), 2u);
}

// Composing succeeds until the test says otherwise. The refused attempt is recorded as well, hence
// 2 entries, so a test must look at the returned value to tell whether a mail could be composed.
TEST(FakeMail, ComposeResultIsWhatTheTestSet) {
    HeadlessBackend backend;
    EXPECT_TRUE(backend.platform().mail.compose({"help@localhost"}, "Отзыв", ""));
    backend.mail().setCanCompose(false);
    EXPECT_FALSE(backend.platform().mail.compose({"help@localhost"}, "Отзыв", ""));
    EXPECT_EQ(backend.mail().composed().size(), 2u);
}
