// The did-you-know panel: it drops in over a dimmer, shows fact k with the answer below the
// header, turns its button for the next fact, and closes in 1.5 s during which it cannot open.
#include "HomeFixture.h"
#include "platform/Text.h"
#include "shell/Texts.h"

namespace lumetta::testing {
namespace {

// The words of a wrapped block, line after line.
std::string shownText(const platform::DisplayObjectPtr& block) {
    // Anything that is not a group, a null pointer included, yields an empty string.
    std::string out;
    auto* group = dynamic_cast<platform::Group*>(block.get());
    if (!group) return out;
    for (const auto& line : group->children()) {
        // A std::function rather than a plain lambda, because it has to call itself for a group
        // nested inside a line.
        std::function<void(const platform::DisplayObjectPtr&)> collect = [&](const platform::DisplayObjectPtr& o) {
            // The space goes before a text only once something has been collected, so "a" and "b"
            // give "a b" with no space at the front.
            if (auto* text = dynamic_cast<platform::Text*>(o.get())) out += (out.empty() ? "" : " ") + text->text();
            if (auto* g = dynamic_cast<platform::Group*>(o.get()))
                for (const auto& c : g->children()) collect(c);
        };
        collect(line);
    }
    return out;
}

class Panel : public HomeScreen {
public:
    using HomeScreen::HomeScreen;
    DoYouKnowPanel& panel() { return home().doYouKnow(); }
    // What fact k looks like when laid out by its descriptor.
    std::string factText(const char* table, const char* key, int k) {
        // The fact is laid out afresh and read back through shownText, so both sides of a
        // comparison have been wrapped and joined in the same way.
        const auto text = ctx().T->text(table, ctx().profile.language, k);
        return shownText(ctx().screen->create(ctx().elements.main_page.find(key), text));
    }
};

class PanelOnEveryProfile : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Profiles, PanelOnEveryProfile, ::testing::ValuesIn(kProfiles), profileName);

TEST_P(PanelOnEveryProfile, OpensWithFactKPlacedBelowTheHeader) {
    Panel s(GetParam());
    // The draw has to be scripted before the tap, since opening the panel already picks its fact.
    s.panel().random().script({3});
    ASSERT_TRUE(s.app.tap("open_doYouKnow"));
    ASSERT_TRUE(s.panel().isOpen());
    const auto header = s.panel().header();
    const auto answer = s.panel().answer();
    ASSERT_TRUE(header && answer);

    // The tablet takes the header's height from the element table, while the phones share the
    // fixed 145.
    const double headerY = s.ctx().profile.isTablet() ? s.entry("dyk_header_text").y : 145;
    EXPECT_DOUBLE_EQ(header->x(), s.ctx().profile.centerX());
    EXPECT_DOUBLE_EQ(header->y(), headerY);
    EXPECT_DOUBLE_EQ(answer->x(), header->x());
    // The answer hangs on the measured height of the header plus a gap of 7, so a header that
    // wraps onto more lines pushes it down.
    EXPECT_DOUBLE_EQ(answer->y(), header->y() + header->height() + 7);
    EXPECT_EQ(shownText(header), s.factText("adv_h", "dyk_header_text", 3));
    EXPECT_EQ(shownText(answer), s.factText("adv_t", "dyk_description_text", 3));

    // Above the screen at first, then it slides in while the dimmer darkens.
    auto dimmer = s.obj("close_doYouKnow");
    // Read before the test moves the clock, while the panel is still one content height above its
    // place.
    EXPECT_DOUBLE_EQ(s.panel().panel()->y(), -s.contentHeight());
    EXPECT_EQ(s.home().group()->children().back(), s.panel().panel()) << "the panel lies on top";
    s.app.advance(1000);
    EXPECT_DOUBLE_EQ(s.panel().panel()->y(), 0);
    EXPECT_DOUBLE_EQ(dimmer->alpha(), 0.6);
}

TEST(DoYouKnowPanel, ASecondOpenRequestKeepsTheOnePanelAndItsFact) {
    Panel s(kTablet);
    s.home().open_doYouKnow();
    const auto panel = s.panel().panel();
    const auto header = s.panel().header();
    s.home().open_doYouKnow();
    // Compared by pointer: a panel or header built again with the same words would still fail
    // here.
    EXPECT_EQ(s.panel().panel(), panel);
    EXPECT_EQ(s.panel().header(), header);
    int dimmers = 0;
    // The comparison adds 1 for a match and 0 otherwise, so the sum is the number of dimmers in
    // the home group.
    for (const auto& child : s.home().group()->children()) dimmers += child->name() == "close_doYouKnow";
    EXPECT_EQ(dimmers, 1);
}

TEST(DoYouKnowPanel, ClosingTakesOneAndAHalfSecondsDuringWhichItCannotOpen) {
    Panel s(kTablet);
    s.home().open_doYouKnow();
    // The panel comes to rest first, so that the positions and alphas below start from 0 and 0.6.
    s.app.advance(1000);
    // This reference keeps the old panel alive after it leaves the screen. Its isRemoved() can
    // then still be asked, and its address cannot be taken by the panel opened at the end.
    const auto panel = s.panel().panel();

    s.app.tapAt(10, s.contentHeight() - 10); // on the dimmer, beside the panel
    ASSERT_TRUE(s.app.containsLine("pressed: close_doYouKnow"));
    auto dimmer = s.obj("close_doYouKnow");
    EXPECT_FALSE(dimmer->hasTouchListener()) << "a second tap on the dimmer does nothing";
    s.app.advance(800);
    EXPECT_DOUBLE_EQ(panel->y(), -s.contentHeight()) << "out of sight";
    // The fade runs from 700 to 1500 ms. At 800 ms it has done 100 of its 800 ms, which leaves 0.6
    // * 0.875 = 0.525.
    EXPECT_DOUBLE_EQ(dimmer->alpha(), 0.6 * (1 - 100.0 / 800)) << "the dimmer fades from 700 ms";

    s.app.advance(200);
    s.home().open_doYouKnow(); // 1 s into the closing
    EXPECT_EQ(s.panel().panel(), panel);
    // 800 + 200 + 499 = 1499 ms: the last millisecond before the closing ends, and the dimmer is
    // still there.
    s.app.advance(499);
    EXPECT_TRUE(s.obj("close_doYouKnow"));
    s.app.advance(1);
    EXPECT_FALSE(s.obj("close_doYouKnow"));
    EXPECT_FALSE(s.panel().isOpen());
    EXPECT_TRUE(panel->isRemoved());

    s.home().open_doYouKnow();
    EXPECT_TRUE(s.panel().isOpen());
    EXPECT_NE(s.panel().panel(), panel);
}

TEST(DoYouKnowPanel, NextFactTurnsTheButtonAndPutsTheNewTextsOnTop) {
    Panel s(kTablet);
    s.panel().random().script({1});
    s.home().open_doYouKnow();
    s.app.advance(1000);
    auto tip = s.obj("dyk_tip");
    // The layout may give the button a rotation of its own, so the halfway angle below is reckoned
    // from this value and not from 0.
    const double tipRest = tip->rotation();

    // Every new fact is a new draw, so the script is set again before the tap.
    s.panel().random().script({5});
    ASSERT_TRUE(s.app.tap("dyk_tip"));
    EXPECT_EQ(shownText(s.panel().header()), s.factText("adv_h", "dyk_header_text", 5));
    EXPECT_EQ(shownText(s.panel().answer()), s.factText("adv_t", "dyk_description_text", 5));
    EXPECT_DOUBLE_EQ(s.panel().answer()->y(), s.panel().header()->y() + s.panel().header()->height() + 7);
    const auto& order = s.panel().panel()->children();
    ASSERT_GE(order.size(), 2u);
    // Header and answer must be the last two children, in this order, or the rest of the panel
    // would cover the new texts.
    EXPECT_EQ(order[order.size() - 2], s.panel().header());
    EXPECT_EQ(order.back(), s.panel().answer());
    EXPECT_DOUBLE_EQ(s.panel().header()->y(), s.entry("dyk_header_text").y) << "the new header where the old one was";

    s.app.advance(300);
    // The turn takes 600 ms, so after 300 ms the angle is the mean of the start and 180.
    EXPECT_NEAR(tip->rotation(), (tipRest + 180) / 2, 0.5);
    s.app.advance(300);
    EXPECT_DOUBLE_EQ(tip->rotation(), 180);
    // The target alternates between 180 and 0: the second turn goes back to 0 and not on to 360.
    s.home().nextTip_doYouKnow();
    s.app.advance(600);
    EXPECT_DOUBLE_EQ(tip->rotation(), 0);
    EXPECT_EQ(s.panel().angle(), 0.0);
}

TEST(DoYouKnowPanel, TheTurnCarriesOverToTheNextOpening) {
    Panel s(kTablet);
    s.home().open_doYouKnow();
    s.home().nextTip_doYouKnow();
    s.home().close_doYouKnow();
    // The whole closing has to pass, because an open request made during it is ignored and the old
    // button would stay.
    s.app.advance(1500);
    s.home().open_doYouKnow();
    s.home().nextTip_doYouKnow();
    s.app.advance(600);
    EXPECT_DOUBLE_EQ(s.obj("dyk_tip")->rotation(), 0) << "the fresh button turns to 0, its angle being 180 already";
}

TEST(DoYouKnowPanel, TheBackKeyDoesNotCloseItButOffersToLeave) {
    Panel s(kTablet);
    s.home().open_doYouKnow();
    s.app.key("back");
    EXPECT_TRUE(s.panel().isOpen());
    // The key goes past the panel to the home screen, which asks its question while the panel
    // stays open.
    EXPECT_TRUE(s.app.openAlert());
}

} // namespace
} // namespace lumetta::testing
