// The share window: it needs a current episode, fades in and out over 700 ms, lives above
// every screen and outlives a screen change.
#include "HomeFixture.h"
#include "screens/ShareWindow.h"

namespace lumetta::testing {
namespace {

class Share : public HomeScreen {
public:
    Share() : HomeScreen(kTablet) {}
    ShareWindow& share() { return *ctx().shareWindow; }
};

TEST(ShareWindow, WithoutACurrentEpisodeTheDimmerComesAndFadesAway) {
    Share s;
    s.home().social_window();
    EXPECT_TRUE(s.app.containsLine("error social"));
    const auto window = s.share().group();
    ASSERT_TRUE(window);
    EXPECT_TRUE(Screen::getObject(window, "close_social"));
    EXPECT_FALSE(Screen::getObject(window, "fb"));
    s.app.advance(350);
    EXPECT_NEAR(window->alpha(), 0.5, 0.01);
    s.app.advance(350);
    EXPECT_TRUE(window->isRemoved());
    EXPECT_FALSE(s.share().group());
}

TEST(ShareWindow, FadesInAboveTheScreenAndOutlivesAScreenChange) {
    Share s;
    s.ctx().current_id = "1";
    s.home().social_window();
    const auto window = s.share().group();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->name(), "social_group");
    EXPECT_EQ(window->parent(), &s.app.backend().stage().root()) << "in no screen's group";
    EXPECT_TRUE(Screen::getObject(window, "fb"));
    EXPECT_TRUE(Screen::getObject(window, "vk"));
    EXPECT_DOUBLE_EQ(window->alpha(), 0);
    s.home().social_window(); // open already: nothing
    EXPECT_EQ(s.share().group(), window);

    s.app.advance(350);
    s.ctx().rootGroup = s.ctx().screen->empty(); // a screen change in mid-fade
    s.app.advance(350);
    EXPECT_DOUBLE_EQ(window->alpha(), 1);
    EXPECT_FALSE(window->isRemoved());

    ASSERT_TRUE(s.app.tap("close_social"));
    s.app.advance(699);
    EXPECT_FALSE(window->isRemoved());
    s.app.advance(1);
    EXPECT_TRUE(window->isRemoved());
    s.home().close_social_window(); // not open: nothing
}

} // namespace
} // namespace lumetta::testing
