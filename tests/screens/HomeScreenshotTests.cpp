// Renders the home screen with the did-you-know panel and with the settings window on each
// profile into the build folder, to be looked at (home-<profile>-panel.png, -settings.png); each
// picture on them must let what lies under it show through its transparent parts.
#include "HomeFixture.h"
#include "PictureChecks.h"

namespace lumetta::testing {
namespace {

class Screenshots : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Profiles, Screenshots, ::testing::ValuesIn(kProfiles), profileName);

std::string shot(const ProfileCase& p, const char* what) {
    return std::string(LUMETTA_SCREENSHOT_DIR) + "/home-" + p.device + "-" + what + ".png";
}

TEST_P(Screenshots, HomeWithThePanelAndWithTheSettingsWindow) {
    HomeScreen s(GetParam());
    s.virus().stop(); // no figure over the pictures
    s.app.advance(500);
    EXPECT_TRUE(s.app.screenshot(shot(GetParam(), "plain")));
    EXPECT_TRUE(picturesShowThroughTheirTransparentParts(s.app.backend())) << shot(GetParam(), "plain");

    ASSERT_TRUE(s.app.tap("open_doYouKnow"));
    s.app.advance(1100);
    EXPECT_TRUE(s.app.screenshot(shot(GetParam(), "panel")));
    EXPECT_TRUE(picturesShowThroughTheirTransparentParts(s.app.backend())) << shot(GetParam(), "panel");
    s.app.tapAt(10, s.contentHeight() - 10); // the dimmer beside the panel
    s.app.advance(1600);

    ASSERT_TRUE(s.app.tap("open_settings"));
    s.app.advance(1100);
    EXPECT_TRUE(s.app.screenshot(shot(GetParam(), "settings")));
    EXPECT_TRUE(picturesShowThroughTheirTransparentParts(s.app.backend())) << shot(GetParam(), "settings");
}

} // namespace
} // namespace lumetta::testing
