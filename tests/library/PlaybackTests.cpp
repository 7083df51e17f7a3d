// Watching and deleting a downloaded episode through the dispatcher's "watch" and "delete" rows,
// on the headless backend: the music around the film, the confirmation alert, the card's buttons
// sliding away on each profile, and what the deletion leaves on the device.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "library/Library.h"
#include "library/Playback.h"
#include "screens/ScreensContext.h"
#include "shell/Buttons.h"
#include "shell/LocalFs.h"
#include "shell/Screen.h"
#include "shell/SoundPlayer.h"

namespace lumetta::testing {
namespace {

// Checks that playing and deleting a film keep the stored record, the file on disk, the music and
// the screen in step. Each test builds a Downloaded, which turns one seeded episode into a
// downloaded one, then sends it names through the dispatcher and answers the alert that "delete"
// opens. Time moves only when a test advances the harness, so a check can fall just before or just
// after a slide ends. Results are read back from the record in memory, the stored files, the
// console lines and the fake video and audio backends.
constexpr const char* kId = "lost_lamp";
// Has to equal the videoFile of the seeded record: the tests write the film under this name, while
// playback and deletion take the name from the record.
constexpr const char* kVideo = "lost_lamp.ru.mp4";

// An app whose library holds one downloaded episode. The state is made by hand after a normal
// first start, so no download has to run and no server is needed.
class Downloaded {
public:
    explicit Downloaded(int screenLong = 1280, int screenShort = 800, bool favourite = false)
        : app({.screenLong = screenLong, .screenShort = screenShort}) {
        // The start has to come first: it seeds the record that is changed below. A record already
        // marked downloaded but without its video would be reset by the start itself.
        app.start();
        app.advance(1000);
        EpisodeRecord* r = record();
        r->is_downloaded = true;
        r->is_favourite = favourite;
        // Saved so that the file on disk agrees with the record in memory; tests compare library()
        // before and after an action and would otherwise see this change too.
        app.ctx().library->save_settings();
        app.writeStoredFile(kVideo, "film");
    }

    ScreensContext& ctx() { return app.ctx(); }
    // Looked up afresh at each call instead of being kept, because a save puts the list in order
    // and a pointer held across it could show another record.
    EpisodeRecord* record() { return app.ctx().findEpisode(kId); }
    // Hands the name straight to the dispatcher, as a button would, so no such button need be on
    // the screen. It therefore passes by anything that blocks taps; tests about taps use app.tap
    // instead.
    void press(const std::string& name) {
        ctx().dispatcher->rebuild(name);
        app.advance(20);
    }
    // A bare screen with the episode current, as its card leaves it: each test puts on it the
    // card's buttons it needs, whatever the card itself shows.
    void onCard() {
        ctx().rootGroup = ctx().screen->empty();
        ctx().current_id = kId;
    }
    // Then "delete" and the answer.
    void deleteWith(int button) {
        onCard();
        press("delete");
        // A failed ASSERT leaves only this helper, not the test that called it, so the caller's
        // own checks still run afterwards.
        ASSERT_TRUE(app.openAlert());
        EXPECT_EQ(app.openAlert()->title(), "Удаление");
        EXPECT_EQ(app.openAlert()->message(), "Удалить этот мультфильм с устройства? Его можно будет скачать снова.");
        EXPECT_EQ(app.openAlert()->buttons(), (std::vector<std::string>{"OK", "Cancel"}));
        // Buttons count from 1 in the order of the list above: 1 is OK, 2 is Cancel.
        app.answerAlert(button);
        app.advance(20);
    }
    bool musicPlays() { return app.backend().audio().isPlaying(SoundPlayer::kMusicChannel); }
    bool stored(const std::string& name) { return app.readStoredFile(name).has_value(); }
    std::string library() { return *app.readStoredFile("lumetta.settings"); }

    AppHarness app;
};

TEST(Playback, TheFilmPlaysWithTheMusicStoppedAndTheMusicComesBackOnlyIfOn) {
    for (const bool musicOn : {true, false}) {
        SCOPED_TRACE(musicOn ? "music on" : "music off");
        Downloaded d;
        // Set before play_music, and still in force when the film ends: with true the music has to
        // return after end(), with false the silence has to last.
        d.ctx().sounds->isMusic = musicOn;
        d.ctx().soundPlayer->play_music();
        d.onCard();
        d.press("watch");

        auto& video = d.app.backend().video();
        ASSERT_TRUE(video.isPlaying());
        EXPECT_EQ(video.currentFile(), d.app.documentsDir() + "/" + kVideo);
        EXPECT_TRUE(d.app.containsLine(std::string("проигрывание: ") + kVideo));
        EXPECT_FALSE(d.musicPlays());
        EXPECT_NE(d.app.readStoredFile("analytics.dat")->find(std::string("Просмотр: ") + kId), std::string::npos);

        // A minute passes without end(), so music brought back by a timer instead of by the film's
        // end would be caught here.
        d.app.advance(60000);
        EXPECT_FALSE(d.musicPlays()) << "not while the film plays";
        video.end();
        d.app.advance(20);
        EXPECT_EQ(d.musicPlays(), musicOn);
    }
}

TEST(Playback, NothingPlaysForAMissingFileOrRecordAndTheMusicGoesOn) {
    for (const bool directory : {false, true}) {
        SCOPED_TRACE(directory ? "a directory in place of the video" : "no video");
        Downloaded d;
        // Removed after the start, so the record still says downloaded while the disk has no film.
        std::remove((d.app.documentsDir() + "/" + kVideo).c_str());
        // A path that exists but is no regular file: a check for mere existence would take it for
        // the video.
        if (directory) std::filesystem::create_directories(d.app.documentsDir() + "/" + kVideo + "/inside");
        const std::string before = d.library();
        d.onCard();
        d.press("watch");
        EXPECT_TRUE(d.app.containsLine(std::string("Видеофайл [") + kVideo + "] не найден!"));
        EXPECT_FALSE(d.app.backend().video().isPlaying());
        EXPECT_TRUE(d.app.backend().video().played().empty());
        EXPECT_TRUE(d.musicPlays());
        EXPECT_TRUE(d.record()->is_downloaded) << "the record is not changed";
        EXPECT_EQ(d.library(), before);
    }

    Downloaded d;

    // Called directly because the id has no record, so there is no card it could be watched from.
    d.ctx().playback->play_movie("no_such_episode");
    EXPECT_TRUE(d.app.containsLine("Не найдена запись: no_such_episode"));
    EXPECT_TRUE(d.app.backend().video().played().empty());
}

TEST(Playback, DeletingRemovesTheVideoAndItsPartialFileClearsTheFavouriteAndKeepsThePictures) {
    Downloaded d(1280, 800, true);
    d.app.writeStoredFile(std::string(kVideo) + ".part", "half");
    d.deleteWith(1);
    EXPECT_TRUE(d.app.containsLine("нажата OK"));
    EXPECT_TRUE(d.app.containsLine(std::string(kVideo) + " успешно удален"));
    EXPECT_FALSE(d.stored(kVideo));
    EXPECT_FALSE(d.stored(std::string(kVideo) + ".part"));
    EXPECT_TRUE(d.stored(d.record()->thumbnail) && d.stored(d.record()->screenshot));
    EXPECT_FALSE(d.record()->is_downloaded);
    EXPECT_FALSE(d.record()->is_favourite);
    // Searching the whole text is enough, since the seed marks no episode as downloaded and this
    // one was the only one changed.
    EXPECT_EQ(d.library().find("\"is_downloaded\":true"), std::string::npos) << "saved";
    // Without the card's buttons on the screen, My cartoons opens at once.
    EXPECT_EQ(d.ctx().location, "back_button-m");
    EXPECT_FALSE(d.ctx().current_id);
}

// The record says "not downloaded" on the disk before the video goes: a process killed between
// the two leaves a film the library does not know, never an episode without its film.
TEST(Playback, TheLibraryIsStoredBeforeTheVideoIsRemoved) {
    Downloaded d;
    d.app.writeStoredFile(std::string(kVideo) + ".part", "half");
    bool saved = false, videoThereAtSave = false, partThereAtSave = false;
    // The hook runs at the steps of a file save, and returning false lets the step go on. The flag
    // keeps what the first Rename saw: if the film is still there when the new library is about to
    // take its place, the removal has not yet happened.
    d.ctx().localfs->setFaultHook([&](LocalFs::SaveStep step) {
        if (step == LocalFs::SaveStep::Rename && !saved) {
            saved = true;
            videoThereAtSave = d.stored(kVideo);
            partThereAtSave = d.stored(std::string(kVideo) + ".part");
        }
        return false;
    });
    d.deleteWith(1);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(videoThereAtSave);
    EXPECT_TRUE(partThereAtSave);
    EXPECT_FALSE(d.stored(kVideo));
    EXPECT_EQ(d.library().find("\"is_downloaded\":true"), std::string::npos);
}

TEST(Playback, AVanishedVideoStillClearsTheRecord) {
    Downloaded d;
    std::remove((d.app.documentsDir() + "/" + kVideo).c_str());
    d.deleteWith(1);
    // Matched as a part of a line, because the system's reason follows the tab.
    EXPECT_TRUE(d.app.containsText(std::string(kVideo) + " не удален: \t"));
    EXPECT_FALSE(d.record()->is_downloaded);
    EXPECT_EQ(d.library().find("\"is_downloaded\":true"), std::string::npos);
}

TEST(Playback, CancelOrDismissingTheQuestionChangesNothing) {
    // 2 is Cancel; 0 is no button at all and selects the branch that dismisses the alert.
    for (const int button : {2, 0}) {
        Downloaded d(1280, 800, true);
        const std::string before = d.library();
        if (button) {
            d.deleteWith(button);
            EXPECT_TRUE(d.app.containsLine("нажата Cancel"));
        } else {
            d.onCard();
            d.press("delete");
            d.app.dismissAlert();
            // Longer than the half second the buttons take to slide, so a deletion that was merely
            // delayed would show up below.
            d.app.advance(1000);
        }
        EXPECT_TRUE(d.stored(kVideo));
        EXPECT_TRUE(d.record()->is_downloaded && d.record()->is_favourite);
        EXPECT_EQ(d.library(), before);
        EXPECT_EQ(d.ctx().current_id, kId) << "still on the card";
    }
}

TEST(Playback, WithoutACurrentEpisodeTheAnswerSaysSo) {
    Downloaded d;
    // The answer is OK, but no card was opened, so there is no current episode to delete and the
    // call returns false.
    EXPECT_FALSE(d.ctx().playback->delete_video({.dismissed = false, .buttonIndex = 1}));
    EXPECT_TRUE(d.app.containsLine("this id is nil"));
    EXPECT_TRUE(d.stored(kVideo));
}

// The card's four buttons as a downloaded episode's card shows them once they have come in.
struct CardButtons {
    platform::DisplayObjectPtr watch, favourite, bin, social;
};

// Puts the buttons where they stand after sliding in, away from their places in info_page, so that
// a slide back can be measured. The mark is renamed to carry the id, with "favourite_of-" for the
// page's "favourite_off".
CardButtons putCard(Downloaded& d, bool favourite) {
    auto& screen = *d.ctx().screen;
    const Page& info = d.ctx().elements.info_page;
    CardButtons b{screen.create(info.find("button_watch")),
                  screen.create(info.find(favourite ? "favourite_on" : "favourite_off")),
                  screen.create(info.find("bin")), screen.create(info.find("social_button"))};
    b.favourite->setName(std::string(favourite ? "favourite_on-" : "favourite_of-") + kId);
    for (const auto& o : {b.watch, b.favourite, b.bin, b.social}) {
        d.ctx().rootGroup->insert(o);
        o->setPosition(o == b.watch ? d.ctx().profile.contentWidth - 20 : o->x() - 60, 0);
    }
    // A favourite's mark is judged by its alpha, not its x: it starts here at full alpha and has
    // to end at the page's value.
    if (favourite) b.favourite->setAlpha(1);
    return b;
}

TEST(Playback, TheCardsButtonsSlideBackOverHalfASecondBeforeTheFileGoes) {
    struct Case {
        int screenLong, screenShort;
    };
    for (const Case c : {Case{1280, 800}, Case{854, 480}, Case{800, 480}}) {
        for (const bool favourite : {false, true}) {
            SCOPED_TRACE(std::to_string(c.screenLong) + (favourite ? " favourite" : ""));
            Downloaded d(c.screenLong, c.screenShort, favourite);
            d.onCard();
            const CardButtons b = putCard(d, favourite);
            d.press("delete");
            d.app.answerAlert(1);
            // The slide starts with the answer and lasts 500 ms: at 480 the film must still be
            // there, and 40 ms later, at 520, it must be gone.
            d.app.advance(480);
            EXPECT_TRUE(d.stored(kVideo)) << "the deletion waits for the buttons";

            d.app.advance(40);
            EXPECT_FALSE(d.stored(kVideo));
            EXPECT_FALSE(d.record()->is_downloaded);
            const Page& info = d.ctx().elements.info_page;
            EXPECT_DOUBLE_EQ(b.watch->x(), info.find("button_watch")->x);
            EXPECT_DOUBLE_EQ(b.bin->x(), info.find("bin")->x);
            EXPECT_DOUBLE_EQ(b.social->x(), info.find("social_button")->x);
            if (favourite) EXPECT_DOUBLE_EQ(b.favourite->alpha(), info.find("favourite_on")->alpha);
            else EXPECT_DOUBLE_EQ(b.favourite->x(), info.find("favourite_off")->x);
            // With the buttons on the screen the card remains current; without them the deletion
            // goes on to My cartoons and clears current_id.
            EXPECT_EQ(d.ctx().current_id, kId) << "the card stays and rebuilds itself";
            EXPECT_TRUE(d.ctx().needUpdatePage);
        }
    }
}

// Once the deletion is confirmed the card's leaving buttons take no taps: "watch" would start a
// film whose file goes when the slide ends, the favourite mark would mark an episode no longer
// downloaded.
TEST(Playback, OnceADeletionIsConfirmedTheCardsButtonsTakeNoTaps) {
    struct Case {
        int screenLong, screenShort;
    };
    for (const Case c : {Case{1280, 800}, Case{854, 480}, Case{800, 480}}) {
        SCOPED_TRACE(c.screenLong);
        Downloaded d(c.screenLong, c.screenShort);
        d.press(kId); // the card of the downloaded episode
        d.app.advance(1000);
        // A real tap on the real card, since press would reach the dispatcher even when the
        // buttons take no taps.
        ASSERT_TRUE(d.app.tap("delete"));
        ASSERT_TRUE(d.app.openAlert());
        d.app.answerAlert(1);
        d.app.advance(100);
        for (const std::string& name : std::vector<std::string>{"watch", "favourite_of-" + std::string(kId), "delete", "social"}) {
            d.app.tap(name);
            // "delete" counts one from the tap that opened the alert; a second would mean the tap
            // during the slide got through.
            EXPECT_EQ(d.app.countLines("pressed: " + name), name == "delete" ? 1u : 0u) << name;
        }
        EXPECT_FALSE(d.app.openAlert());
        EXPECT_TRUE(d.app.backend().video().played().empty());
        d.app.advance(500);
        EXPECT_FALSE(d.stored(kVideo));
        EXPECT_FALSE(d.record()->is_favourite);
    }
}

// The card's tick cancels every stashed move at its twenty-minute reset. A confirmed deletion
// or a favourite's swap that it cuts short still ends: the user said "OK" to it.
TEST(Playback, TheCardsResetFinishesAConfirmedDeletionOrAFavouritesSwap) {
    struct Case {
        const char* what;
        const char* button;
        double before; // how long before the reset "OK" is answered
    };
    const Case cases[] = {
        {"deletion", "delete", 200},
        {"favourite", "favourite_of-lost_lamp", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Downloaded d;
        // Not press, which would also advance 20 ms and shift the count to the reset.
        d.ctx().dispatcher->rebuild(kId); // the card; its tick starts now
        d.app.advance(1201 * 1000.0 - c.before);
        ASSERT_TRUE(d.app.tap(c.button));
        ASSERT_TRUE(d.app.openAlert());
        d.app.answerAlert(1);
        // The reset falls at 1,201,000 ms. The deletion is confirmed at 1,200,800 and checked at
        // 1,201,050, only 250 ms into its 500 ms slide, so the file can be gone only because the
        // reset finished the job.
        d.app.advance(c.before + 50);
        if (std::string(c.what) == "deletion") {
            EXPECT_FALSE(d.stored(kVideo));
            EXPECT_FALSE(d.record()->is_downloaded);
        } else {
            EXPECT_TRUE(d.record()->is_favourite);
            EXPECT_NE(d.library().find("\"is_favourite\":true"), std::string::npos);
            d.app.advance(600);
            ASSERT_TRUE(d.app.find("favourite_on-lost_lamp"));
            EXPECT_DOUBLE_EQ(d.app.find("favourite_on-lost_lamp")->alpha(), 1);
        }
    }
}

TEST(Playback, DeleteFileSaysWhatHappened) {
    Downloaded d;
    d.ctx().needUpdatePage = false;
    EXPECT_TRUE(d.ctx().playback->deleteFile(kVideo, platform::BaseDir::Documents));
    EXPECT_TRUE(d.ctx().needUpdatePage);
    // Cleared again so that the second call, which fails, has to set it by itself: the page is
    // refreshed after a failure as well.
    d.ctx().needUpdatePage = false;
    EXPECT_FALSE(d.ctx().playback->deleteFile(kVideo, platform::BaseDir::Documents));
    EXPECT_TRUE(d.ctx().needUpdatePage);
    EXPECT_TRUE(d.app.containsText(std::string(kVideo) + " не удален: \tNo such file or directory"));
    // A name that could reach outside the documents directory is never made into a path.
    d.app.writeStoredFile("keep", "x");
    // The name climbs out and comes back in, so as a path it would reach the very "keep" written
    // above. That file staying shows the name is refused for its form, wherever it leads.
    EXPECT_FALSE(d.ctx().playback->deleteFile("../" + d.app.documentsDir().substr(d.app.documentsDir().rfind('/') + 1) + "/keep",
                                              platform::BaseDir::Documents));
    EXPECT_TRUE(d.stored("keep"));
}

TEST(Playback, AStoredVideoNameThatIsNoPlainFileNameIsNeverPlayedOrDeleted) {
    // Unique beside the documents directory, so parallel runs never share it.
    const std::string leaf = "outside-" + std::to_string(::getpid()) + ".mp4";
    for (const std::string& name : std::vector<std::string>{"../" + leaf, "/tmp/" + leaf, "sub/dir.mp4", ".."}) {
        SCOPED_TRACE(name);
        Downloaded d;
        const std::string outside = d.app.documentsDir() + "/../" + leaf;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything is pressed.
        std::ofstream(outside) << "someone else's film";
        // Changed in memory after the start, because a start sets aside a record whose names lead
        // out of the directory and the test would have no episode.
        d.record()->videoFile = name;
        d.onCard();
        d.press("watch");
        EXPECT_FALSE(d.app.backend().video().isPlaying());
        d.press("delete");
        d.app.answerAlert(1);
        d.app.advance(20);
        EXPECT_TRUE(std::ifstream(outside).good()) << "a file outside the documents directory stays";
        EXPECT_FALSE(d.record()->is_downloaded) << "the record is still cleared";
        // The file lies beside the documents directory, not in it, so the test removes it itself.
        std::remove(outside.c_str());
    }
}

} // namespace
} // namespace lumetta::testing
