// The settings window: its marks follow the sound switches, a tap on a mark switches its
// setting, the menu and back keys open and close it, and its closing blocks a reopening
// until the window is removed after 1000 ms.
#include "HomeFixture.h"

namespace lumetta::testing {
namespace {

// Gives the tests the window and its marks by name on top of an ordinary home screen, on the
// tablet unless a profile is passed.
class Settings : public HomeScreen {
public:
    explicit Settings(const ProfileCase& p = kTablet) : HomeScreen(p) {}
    // Refers to the home screen's own pointer, so it turns null once the window is removed. A test
    // that needs the old window afterwards has to keep a copy.
    const platform::GroupPtr& window() { return home().settings().group(); }
    platform::DisplayObjectPtr mark(const char* name) { return Screen::getObject(window(), name); }
};

class SettingsOnEveryProfile : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Profiles, SettingsOnEveryProfile, ::testing::ValuesIn(kProfiles), profileName);

TEST_P(SettingsOnEveryProfile, MarksShowTheSwitchesAndTheWindowSlidesInOverTheDimmer) {
    struct Case {
        bool sound, music;
    };
    // One switch is on and the other off in both cases, so marks wired to the wrong setting would
    // fail.
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        Settings s(GetParam());
        s.ctx().sounds = SoundSettings{.isMusic = c.music, .isSound = c.sound};
        ASSERT_TRUE(s.app.tap("open_settings"));
        ASSERT_TRUE(s.window());
        EXPECT_EQ(s.window()->name(), "settings_group");
        // Off is shown as 0.01 and not 0; the mark has to stay on screen to take the tap that
        // switches it on again.
        EXPECT_DOUBLE_EQ(s.mark("sound_check")->alpha(), c.sound ? 1 : 0.01);
        EXPECT_DOUBLE_EQ(s.mark("music_check")->alpha(), c.music ? 1 : 0.01);

        EXPECT_DOUBLE_EQ(s.window()->y(), -s.contentHeight());
        // The last child is drawn in front, so the window covers the rest of the home screen.
        EXPECT_EQ(s.home().group()->children().back(), s.window());
        s.app.advance(1000);
        EXPECT_DOUBLE_EQ(s.window()->y(), 0);
        EXPECT_DOUBLE_EQ(s.mark("close_settings")->alpha(), 0.6);
    }
}

TEST(SettingsWindow, ATapOnTheFaintMusicMarkSwitchesTheMusicOn) {
    Settings s;
    s.ctx().sounds = SoundSettings{.isMusic = false, .isSound = true};
    s.home().open_settings();
    s.app.advance(1000);
    ASSERT_TRUE(s.app.tap("music_check"));
    EXPECT_TRUE(s.ctx().sounds->isMusic);
    EXPECT_DOUBLE_EQ(s.mark("music_check")->alpha(), 1);
    // Switching one setting must leave the other mark as it was.
    EXPECT_DOUBLE_EQ(s.mark("sound_check")->alpha(), 1);
    ASSERT_TRUE(s.app.tap("sound_check"));
    EXPECT_FALSE(s.ctx().sounds->isSound);
    EXPECT_DOUBLE_EQ(s.mark("sound_check")->alpha(), 0.01);
}

TEST(SettingsWindow, TheMenuKeyOpensAndClosesItAndTheBackKeyClosesItWithoutOfferingToLeave) {
    Settings s;
    s.app.key("menu");
    ASSERT_TRUE(s.window());
    s.app.advance(1000);
    s.app.key("menu");
    s.app.advance(1000);
    EXPECT_FALSE(s.window());
    EXPECT_FALSE(s.app.openAlert());

    s.app.key("menu");
    ASSERT_TRUE(s.window());
    // Pressed right after opening, with no time for the slide in, so back must close a window
    // still on its way.
    s.app.key("back");
    EXPECT_FALSE(s.app.openAlert());
    s.app.advance(1000);
    EXPECT_FALSE(s.window());
    s.app.key("back");
    EXPECT_TRUE(s.app.openAlert()) << "with the window gone, back offers to leave";
}

TEST(SettingsWindow, ClosingSlidesAwayInEightHundredMsAndRemovesItAfterOneSecond) {
    Settings s;
    s.home().open_settings();
    s.app.advance(1000);
    // A copy of the pointer, needed to watch the old window after the home screen drops it.
    const auto window = s.window();
    ASSERT_TRUE(s.app.tap("close_settings"));
    EXPECT_FALSE(s.mark("close_settings")->hasTouchListener()) << "a second tap on the dimmer does nothing";
    s.app.advance(800);
    EXPECT_DOUBLE_EQ(window->y(), -s.contentHeight());

    s.home().open_settings(); // during the closing: nothing
    s.app.key("menu");        // presses the fading dimmer again: nothing more
    EXPECT_EQ(s.window(), window);
    // Brings the closing to 999 ms, so the next millisecond is the one that removes the window.
    // The two attempts above must neither restart nor shorten that wait.
    s.app.advance(199);
    EXPECT_FALSE(window->isRemoved());
    s.app.advance(1);
    EXPECT_TRUE(window->isRemoved());
    EXPECT_FALSE(s.window());

    s.home().open_settings();
    EXPECT_TRUE(s.window());
    // The old window is still held by the copy, so its address cannot be reused and a different
    // pointer proves a new window.
    EXPECT_NE(s.window(), window);
}

TEST(SettingsWindow, ClosedAtEveryBuildOfTheHomeScreen) {
    Settings s;
    s.home().open_settings();
    // Rebuilds the home screen with the window open and no closing run, so the window must go with
    // the build itself, without the 1000 ms wait.
    s.ctx().dispatcher->startMainPage();
    EXPECT_FALSE(s.window());
    s.home().close_settings(); // nothing to close
    s.home().refresh_settings();
    EXPECT_FALSE(s.window());
}

} // namespace
} // namespace lumetta::testing
