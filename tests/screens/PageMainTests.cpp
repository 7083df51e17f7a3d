// The home screen as a user sees it: what is built in which order, the smoke, the tick's lamp
// blinks and shakes, the reset after twenty minutes, the tablet's walker and the phones' sway.
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "HomeFixture.h"

namespace lumetta::testing {
namespace {

class HomeOnEveryProfile : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Profiles, HomeOnEveryProfile, ::testing::ValuesIn(kProfiles), profileName);

TEST(HomeScreen, ReplacesTheSplashAfterOneSecond) {
    AppHarness app;
    app.start();
    app.advance(999);
    EXPECT_TRUE(app.find("splash"));
    EXPECT_FALSE(app.find("background"));
    app.advance(1);
    EXPECT_FALSE(app.find("splash"));
    EXPECT_TRUE(app.find("background"));
    EXPECT_TRUE(app.ctx().isMain);
}

TEST_P(HomeOnEveryProfile, ElementsStackInTheSceneOrder) {
    HomeScreen s(GetParam());
    const std::vector<const char*> tablet{"background", "lamp1", "lamp2", "lamp3", "screen1", "screen2", "dym1", "dym2",
                                          "dym3", "dym4", "moregames_rect", "kettlebot", "leiko1noga1", "leiko1noga2",
                                          "leiko", "virus3ruka", "virus3", "leiko2ruka", "leiko2", "cartoons_rect",
                                          "store_rect", "dyk_open_rect", "settings_rect", "bottle_rect", "rating"};
    const std::vector<const char*> phone{"background", "lamp1", "lamp2", "dym1", "dym2", "dym3", "dym4",
                                         "moregames_rect", "leiko", "zaplatka", "virus3ruka", "virus3", "leiko2ruka",
                                         "leiko2", "dyk_open_rect", "cartoons_rect", "store_rect", "settings_rect",
                                         "bottle_rect", "rating"};
    std::vector<std::string> expected;
    for (const char* key : s.ctx().profile.isTablet() ? tablet : phone) expected.push_back(s.entry(key).id);

    std::vector<std::string> shown;
    for (const auto& child : s.home().group()->children())
        if (child->name() != "person1" && child->name() != "person2") shown.push_back(child->name());
    EXPECT_EQ(shown, expected);
}

TEST_P(HomeOnEveryProfile, LampsAreDarkAndSmokeInvisibleUntilTheFirstPuffAtThreeSeconds) {
    HomeScreen s(GetParam());
    const bool tablet = s.ctx().profile.isTablet();
    std::vector<std::string> dark{"lamp1", "lamp2"};
    if (tablet) dark.insert(dark.end(), {"lamp3", "screen1", "screen2"});
    for (const auto& name : dark) EXPECT_DOUBLE_EQ(s.obj(name)->alpha(), 0.01) << name;
    for (const char* puff : {"dym1", "dym2", "dym3", "dym4"}) EXPECT_DOUBLE_EQ(s.obj(puff)->alpha(), 0) << puff;

    s.app.advance(2999);
    EXPECT_DOUBLE_EQ(s.obj("dym1")->alpha(), 0);
    s.app.advance(301);
    EXPECT_DOUBLE_EQ(s.obj("dym1")->alpha(), 1);
    EXPECT_DOUBLE_EQ(s.obj("dym2")->alpha(), 0) << "the second puff follows half a second later";
    s.app.advance(500);
    EXPECT_DOUBLE_EQ(s.obj("dym2")->alpha(), 1);
    s.app.advance(1000); // 4.8 s: the first puff has faded from 4.5 s
    EXPECT_DOUBLE_EQ(s.obj("dym1")->alpha(), 0);
    EXPECT_DOUBLE_EQ(s.obj("dym4")->alpha(), 1);
}

// Largest swing of the kettlebot over the next second, frame by frame.
double largestShake(HomeScreen& s) {
    double largest = 0;
    for (int i = 0; i < 60; ++i) {
        s.app.advance(kFrameMs);
        if (auto k = s.obj("kettlebot")) largest = std::max(largest, std::abs(k->rotation()));
    }
    return largest;
}

TEST_P(HomeOnEveryProfile, TheTickBlinksLampsAndShakesTheKettlebotOnItsCounts) {
    struct Case {
        int tick;
        bool lamp1, lamp2, lamp3, shake;
    };
    const Case cases[] = {{20, true, false, false, false},
                          {25, false, false, true, false},
                          {30, false, true, false, true},
                          {60, true, true, false, true}};
    HomeScreen s(GetParam());
    const bool tablet = s.ctx().profile.isTablet();
    double now = 0; // since the build
    for (const auto& c : cases) {
        s.app.advance(c.tick * 1000.0 - now);
        now = c.tick * 1000.0 + 1000;
        const double shake = largestShake(s); // now at tick + 1 s: a blinking lamp is at its peak
        const auto lit = [&](const char* name) { return s.obj(name) && s.obj(name)->alpha() > 0.5; };
        EXPECT_EQ(lit("lamp1"), c.lamp1) << "tick " << c.tick;
        EXPECT_EQ(lit("lamp2"), c.lamp2) << "tick " << c.tick;
        EXPECT_EQ(lit("lamp3"), c.lamp3 && tablet) << "tick " << c.tick;
        if (tablet) {
            EXPECT_EQ(shake > 4, c.shake) << "tick " << c.tick;
            EXPECT_DOUBLE_EQ(s.obj("kettlebot")->rotation(), 0) << "tick " << c.tick;
        }
    }
}

TEST_P(HomeOnEveryProfile, TickTwelveHundredAndOneRestartsTheCountAndTheIdleAnimation) {
    HomeScreen s(GetParam());
    const std::size_t starts = s.app.countLines("[Viruses] старт");
    const std::size_t stops = s.app.countLines("[Viruses] стоп"); // the change from the splash
    s.app.advance(1201 * 1000.0 - 1);
    EXPECT_EQ(s.app.countLines("[Viruses] стоп"), stops);
    s.app.advance(1);
    EXPECT_EQ(s.app.countLines("[Viruses] стоп"), stops + 1);
    EXPECT_EQ(s.app.countLines("[Viruses] старт"), starts + 1);
    EXPECT_TRUE(s.virus().isRunning());

    // lamp1 was caught in the blink of tick 1200 and keeps its alpha until the new count's 20.
    auto lamp1 = s.obj("lamp1");
    const double frozen = lamp1->alpha();
    s.app.advance(19990);
    EXPECT_DOUBLE_EQ(lamp1->alpha(), frozen) << "the old count would have blinked at 1220";
    s.app.advance(1010 + 500); // 21.5 s after the reset: dimming from its first peak
    EXPECT_NEAR(lamp1->alpha(), 0.505, 0.02);
}

TEST(HomeScreenTablet, ResetPutsTheWalkerHomeAndTheNextPollSendsItFar) {
    HomeScreen s(kTablet);
    const auto home = s.entry("leiko");
    s.app.advance(1201 * 1000.0 - 100);
    auto body = s.obj("leiko1");
    ASSERT_NE(body->x(), home.x) << "mid-walk before the reset";
    s.app.advance(100);
    EXPECT_DOUBLE_EQ(body->x(), home.x);
    EXPECT_DOUBLE_EQ(body->y(), home.y);
    EXPECT_DOUBLE_EQ(s.obj("leiko1noga1")->x(), s.entry("leiko1noga1").x);
    EXPECT_DOUBLE_EQ(s.obj("leiko1noga2")->y(), s.entry("leiko1noga2").y);
    s.app.advance(500 + 2000);
    EXPECT_NEAR(body->x(), (home.x + 1050) / 2, 1);
}

TEST(HomeScreenTablet, TheWalkerGoesFarAndHomeMirroringItsLegsAtEachEnd) {
    HomeScreen s(kTablet);
    auto body = s.obj("leiko1");
    auto leg1 = s.obj("leiko1noga1");
    auto leg2 = s.obj("leiko1noga2");
    const auto home = s.entry("leiko");

    s.app.advance(499);
    EXPECT_DOUBLE_EQ(body->x(), home.x) << "rests until the first poll";
    s.app.advance(1 + 4000.0 / 24); // half of the first step
    EXPECT_NEAR(leg1->rotation(), 30, 1) << "every walk begins with 60";
    EXPECT_NEAR(leg2->rotation(), -30, 1);

    s.app.advance(4000 - 4000.0 / 24); // 4.5 s: arrived far
    EXPECT_DOUBLE_EQ(body->x(), 1050);
    EXPECT_DOUBLE_EQ(body->y(), 645);
    EXPECT_DOUBLE_EQ(leg1->x(), 1040);
    EXPECT_DOUBLE_EQ(leg2->x(), 1060);
    EXPECT_DOUBLE_EQ(leg2->y(), 660);
    EXPECT_DOUBLE_EQ(leg1->rotation(), -50);
    EXPECT_DOUBLE_EQ(leg2->rotation(), 50);
    s.app.advance(300);
    EXPECT_DOUBLE_EQ(leg1->xScale(), -1);
    EXPECT_DOUBLE_EQ(leg2->xScale(), -1);

    s.app.advance(200 + 4000); // the poll at 5 s sent it home: back at 9 s
    EXPECT_DOUBLE_EQ(body->x(), home.x);
    EXPECT_DOUBLE_EQ(body->y(), home.y);
    s.app.advance(300);
    EXPECT_DOUBLE_EQ(leg1->xScale(), 1);
    EXPECT_DOUBLE_EQ(leg2->xScale(), 1);
}

TEST(HomeScreenTablet, EachBuildDrawsTheExtraFigureAnew) {
    struct Case {
        int draw;
        bool person1, person2;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, false, true}};
    HomeScreen s(kTablet);
    for (const auto& c : cases) {
        s.ctx().location = "back_button-m";
        s.home().random().script({c.draw});
        s.ctx().dispatcher->startMainPage();
        EXPECT_EQ(static_cast<bool>(s.obj("person1")), c.person1) << c.draw;
        EXPECT_EQ(static_cast<bool>(s.obj("person2")), c.person2) << c.draw;
        EXPECT_EQ(s.ctx().location, "") << "the back key offers to leave from here";
        EXPECT_TRUE(s.virus().isRunning());
    }
}

class HomeOnPhones : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Phones, HomeOnPhones, ::testing::Values(kProfiles[1], kProfiles[2]), profileName);

TEST_P(HomeOnPhones, TheFigureSwaysBetweenItsPlaceAndALeanOfFortyDegrees) {
    HomeScreen s(GetParam());
    s.home().random().seed(7);
    const auto rest = s.entry("leiko");
    auto figure = s.obj("leiko1");
    int changes = 0;
    double last = s.ctx().pos_rot;
    for (int sway = 1; sway <= 30; ++sway) {
        s.app.advance(2000); // 500 ms after each sway: its 400 ms move is over
        if (sway == 1) s.app.advance(500);
        const double lean = s.ctx().pos_rot;
        ASSERT_TRUE(lean == 0 || lean == 40) << lean;
        EXPECT_DOUBLE_EQ(figure->x(), rest.x + 2 * lean);
        EXPECT_DOUBLE_EQ(figure->rotation(), lean);
        EXPECT_DOUBLE_EQ(figure->y(), rest.y);
        changes += lean != last;
        last = lean;
    }
    EXPECT_GT(changes, 3);
    EXPECT_LT(changes, 27) << "only about every other sway changes the lean";
}

TEST(HomeScreenTablet, EndedTimersAndTransitionsLeaveTheirListsSoMemoryStaysFlat) {
    HomeScreen s(kTablet);
    s.app.advance(60 * 1000.0);
    const std::size_t afterAMinute = s.ctx().transitionStash.size() + s.ctx().timerStash.size();
    s.app.advance(18 * 60 * 1000.0); // just before the 20-minute reset would clear them anyway
    const std::size_t later = s.ctx().transitionStash.size() + s.ctx().timerStash.size();
    // What is kept is what still runs: the lamps, puffs and walker of the moment, not 19 minutes of them.
    EXPECT_LT(later, afterAMinute + 40) << "after a minute " << afterAMinute << ", after 19 minutes " << later;
    std::size_t ended = 0;
    for (const auto& t : s.ctx().transitionStash) ended += !t->isActive();
    EXPECT_LT(ended, 40u);
}

} // namespace
} // namespace lumetta::testing

namespace lumetta::testing {
namespace {

// The twenty-minute reset cancels every stashed transition, a close's fade among them. The
// settings window and the did-you-know panel must not stay stuck half faded: the close ends
// at the reset, the back key again reaches the exit alert, and both open and close anew.
TEST(HomeScreenReset, AWindowOrPanelClosingAtTheResetStillClosesAndOpensAgain) {
    struct Case {
        const char* what;
        const char* dimmer;
        std::function<void(HomeScreen&)> open, close;
        std::function<bool(HomeScreen&)> shown;
    };
    const Case cases[] = {
        {"settings window", "close_settings", [](HomeScreen& s) { s.app.key("menu"); },
         [](HomeScreen& s) { s.app.key("menu"); }, [](HomeScreen& s) { return s.home().settings().group() != nullptr; }},
        {"did-you-know panel", "close_doYouKnow", [](HomeScreen& s) { s.app.tap("open_doYouKnow"); },
         [](HomeScreen& s) { s.app.tapAt(10, s.contentHeight() - 10); } /* the dimmer, beside the panel */, [](HomeScreen& s) { return s.home().doYouKnow().isOpen(); }},
    };
    constexpr double kReset = 1201 * 1000.0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HomeScreen s(kTablet);
        s.app.advance(kReset - 2400);
        c.open(s);
        s.app.advance(2000);
        ASSERT_TRUE(c.shown(s));
        c.close(s);
        s.app.advance(400); // the reset falls in the close
        EXPECT_FALSE(c.shown(s));
        EXPECT_FALSE(s.obj(c.dimmer));

        c.open(s);
        s.app.advance(1000);
        ASSERT_TRUE(c.shown(s));
        c.close(s);
        s.app.advance(1600);
        EXPECT_FALSE(c.shown(s));
        s.app.key("back");
        ASSERT_TRUE(s.app.openAlert());
        EXPECT_EQ(s.app.openAlert()->title(), "Выход");
    }
}

// The reset can also fall in an opening (1000 ms: the dimmer's fade and the slide with its
// overshoot): the opening then ends at once where it was heading, on every profile, and the
// window or panel works on from there.
TEST(HomeScreenReset, AWindowOrPanelOpeningAtTheResetEndsOpenAtRest) {
    struct Window {
        const char* what;
        const char* dimmer;
        std::function<void(HomeScreen&)> open;
        std::function<platform::GroupPtr(HomeScreen&)> group;
    };
    const Window windows[] = {
        {"settings window", "close_settings", [](HomeScreen& s) { s.app.key("menu"); },
         [](HomeScreen& s) { return s.home().settings().group(); }},
        {"did-you-know panel", "close_doYouKnow", [](HomeScreen& s) { s.app.tap("open_doYouKnow"); },
         [](HomeScreen& s) { return s.home().doYouKnow().panel(); }},
    };
    constexpr double kReset = 1201 * 1000.0;
    for (const auto& profile : kProfiles) {
        for (const auto& w : windows) {
            for (const double before : {100.0, 500.0, 900.0}) {
                SCOPED_TRACE(std::string(profile.device) + " " + w.what + " opened " + std::to_string(before) + " ms before");
                HomeScreen s(profile);
                s.app.advance(kReset - before); // from the build, 1000 ms after the start
                w.open(s);
                s.app.advance(before + 50);
                const auto group = w.group(s);
                ASSERT_TRUE(group);
                EXPECT_DOUBLE_EQ(group->y(), 0);
                ASSERT_TRUE(s.obj(w.dimmer));
                EXPECT_DOUBLE_EQ(s.obj(w.dimmer)->alpha(), 0.6);
                s.app.advance(2000);
                EXPECT_DOUBLE_EQ(group->y(), 0) << "and it stays there";
            }
        }
    }
}

} // namespace
} // namespace lumetta::testing
