// Renders the catalogue (with a new, a queued and a downloading episode) and the card in each of
// its faces on each profile into the build folder, to be looked at:
// store-<profile>.png, card-<profile>-download.png, -waiting.png, -watch.png, -noscreenshot.png;
// each picture on them must let what lies under it show through its transparent parts.
#include "LibraryScreensFixture.h"
#include "PictureChecks.h"

namespace lumetta::testing {
namespace {

class LibraryScreenshots : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Profiles, LibraryScreenshots, ::testing::ValuesIn(kProfiles), profileName);

std::string shot(const ProfileCase& p, const std::string& what) {
    return std::string(LUMETTA_SCREENSHOT_DIR) + "/" + what + "-" + p.device + ".png";
}

TEST_P(LibraryScreenshots, CatalogueAndCardFaces) {
    LibraryScreens s(GetParam());
    s.episode(1).is_new = true;
    s.episode(2).now_downloading = true;
    s.episode(3).now_downloading = true;
    s.queue({s.id(2), s.id(3)});
    s.ctx().list.front().progress = {.text = "Загружено:  52 из 158 Мб", .percent = 33};
    s.openStore();
    s.virus().stop();
    s.app.advance(1000);
    EXPECT_TRUE(s.app.screenshot(shot(GetParam(), "store")));
    EXPECT_TRUE(picturesShowThroughTheirTransparentParts(s.app.backend())) << shot(GetParam(), "store");

    s.openCard(s.id(4));
    s.virus().stop();
    s.app.advance(1100);
    EXPECT_TRUE(s.app.screenshot(shot(GetParam(), "card-download")));
    EXPECT_TRUE(picturesShowThroughTheirTransparentParts(s.app.backend())) << shot(GetParam(), "card-download");

    s.openCard(s.id(2));
    s.app.advance(3100);
    EXPECT_TRUE(s.app.screenshot(shot(GetParam(), "card-waiting")));
    EXPECT_TRUE(picturesShowThroughTheirTransparentParts(s.app.backend())) << shot(GetParam(), "card-waiting");

    s.episode(5).is_downloaded = true;
    s.openCard(s.id(5));
    s.app.advance(1100);
    EXPECT_TRUE(s.app.screenshot(shot(GetParam(), "card-watch")));
    EXPECT_TRUE(picturesShowThroughTheirTransparentParts(s.app.backend())) << shot(GetParam(), "card-watch");

    s.removeStoredFile(s.episode(6).screenshot);
    s.openCard(s.id(6));
    s.app.advance(1100);
    EXPECT_TRUE(s.app.screenshot(shot(GetParam(), "card-noscreenshot")));
    EXPECT_TRUE(picturesShowThroughTheirTransparentParts(s.app.backend())) << shot(GetParam(), "card-noscreenshot");
}

} // namespace
} // namespace lumetta::testing
