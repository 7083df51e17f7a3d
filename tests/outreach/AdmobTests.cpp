// The ad network banner: the unit id from the server and its fallback, the full-screen ad at
// every sixth opening of My cartoons, the listener's lines and the retry after an error, and
// the child-directed mark on every request to the ad library.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "app/Dispatcher.h"
#include "platform/AdPlacement.h"
#include "outreach/Admob.h"
#include "screens/ScreensContext.h"

namespace {

using lumetta::Admob;
using lumetta::testing::AppHarness;
using platform::AdAudience;
using platform::headless::FakeAnswer;

// The fixture's harness runs with the simulator off, because in the simulator the app asks for no
// unit id and shows no ad. Tests that need another screen, another answer or the simulator build a
// harness of their own and leave this one unstarted.
class AdmobTest : public ::testing::Test {
protected:
    // The answer is scripted before the start, because starting the app sends the request. The 100
    // ms that follow let an undelayed answer arrive and the first banner show; with a delay of
    // 5000 ms the request is still open when this returns.
    void start(FakeAnswer unitAnswer = {.status = 200, .body = "f00dfeedc0ffee1"}) {
        app.writeStoredFile("lumetta.settings", "[]");
        app.fakeHttp().answer(unitUrl(), unitAnswer);
        app.start();
        app.advance(100);
    }
    std::string unitUrl() { return app.ctx().settings.serverBase + Admob::kUnitIdPath; }
    platform::headless::FakeAds& ads() { return app.backend().ads(); }
    // Gives the whole history of ads asked for, oldest first, and not what stands on the screen
    // now. A banner followed by a full-screen ad reads {"banner", "interstitial"}, and back() is
    // the latest request.
    std::vector<std::string> shownTypes() {
        std::vector<std::string> out;
        for (const auto& s : ads().shown()) out.push_back(s.adType);
        return out;
    }
    void openCartoons() { app.ctx().dispatcher->startCartoonsPage(); }

    AppHarness app{{.simulator = false}};
};

TEST_F(AdmobTest, TheUnitIdIsTheServersBodyWhateverItsStatusAndTheFallbackWithoutAnAnswer) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        // An empty string is a unit id in its own right: the 204 answer has to reach the ad
        // library as "", and only std::nullopt lets value_or() pick the fallback.
        std::optional<std::string> unitId; // none: the fallback setting
    };
    const Case cases[] = {
        {"ok", {.status = 200, .body = "f00dfeedc0ffee1"}, "f00dfeedc0ffee1"},
        {"error status", {.status = 503, .body = "busy"}, "busy"},
        {"empty body", {.status = 204, .body = ""}, ""},
        {"network error", {.status = 0, .networkError = true, .errorMessage = "Connection refused"}, std::nullopt},
    };
    for (const Case& c : cases) {
        AppHarness run({.simulator = false});
        run.writeStoredFile("lumetta.settings", "[]");
        run.fakeHttp().answer(run.ctx().settings.serverBase + Admob::kUnitIdPath, c.answer);
        run.start();
        run.advance(100);
        const std::string expected = c.unitId.value_or(run.ctx().settings.admobFallbackUnit);
        auto& fake = run.backend().ads();
        ASSERT_EQ(fake.inits().size(), 1u) << c.name;
        EXPECT_EQ(fake.inits()[0].provider, "admob");
        EXPECT_EQ(fake.inits()[0].unitId, expected) << c.name;
        ASSERT_EQ(fake.shown().size(), 1u) << c.name;
        EXPECT_EQ(fake.shown()[0].adType, "banner");
        // The position is the banner's top left corner. A 320 by 50 banner in the bottom right of
        // 1280 by 800 starts at x = 960, y = 750.
        EXPECT_DOUBLE_EQ(fake.shown()[0].x, 1280 - 320);
        EXPECT_DOUBLE_EQ(fake.shown()[0].y, 800 - 50);
        // The line is expected only when no answer came at all. The 503 still counts as an answer,
        // so it must not log a network error.
        EXPECT_EQ(run.containsLine("Ошибка сети! Response: Connection refused"), !c.unitId) << c.name;
    }
}

TEST_F(AdmobTest, TheBannerStandsInTheProfilesFreeCornerOfTheScreenBordersIncluded) {
    struct Case {
        int screenLong, screenShort;
        bool bottom; // the tablet's corner is the bottom-right one, the phones' the top-right one
    };
    const Case cases[] = {{1280, 800, true}, {1280, 720, true}, {1280, 1000, true},
                          {854, 480, false}, {800, 480, false}, {800, 560, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenLong) + "x" + std::to_string(c.screenShort));
        AppHarness run({.screenLong = c.screenLong, .screenShort = c.screenShort, .simulator = false});
        run.writeStoredFile("lumetta.settings", "[]");
        run.fakeHttp().answer(run.ctx().settings.serverBase + Admob::kUnitIdPath, {.status = 200, .body = "u"});
        run.start();
        run.advance(100);
        // The expected corner comes from the real screen's bounds in content coordinates, so a
        // screen shaped unlike the layout still needs the banner at its true edge and not at the
        // edge of the content.
        const platform::Bounds screen = run.backend().system().screenInContent();
        ASSERT_EQ(run.backend().ads().shown().size(), 1u);
        const auto& banner = run.backend().ads().shown()[0];
        // Both profiles keep to the right edge, so x plus the width must meet xMax. For the bottom
        // corner the banner's lower edge is compared with yMax, for the top corner its own y with
        // yMin.
        EXPECT_DOUBLE_EQ(banner.x + platform::kBannerSize.width, screen.xMax);
        EXPECT_DOUBLE_EQ(c.bottom ? banner.y + platform::kBannerSize.height : banner.y, c.bottom ? screen.yMax : screen.yMin);
    }
}

TEST_F(AdmobTest, EverySixthOpeningOfMyCartoonsShowsTheFullScreenAdAndTheNextTheBanner) {
    start();
    ASSERT_EQ(shownTypes(), std::vector<std::string>{"banner"});
    std::vector<std::vector<std::string>> afterOpening;
    // Twelve openings cover two full rounds of six. The history is copied after each one, so index
    // 5 holds the state after the sixth opening.
    for (int opening = 1; opening <= 12; ++opening) {
        openCartoons();
        afterOpening.push_back(shownTypes());
        app.ctx().dispatcher->startStorePage(); // other screens do not count
        app.ctx().dispatcher->startMainPage();
    }
    const std::vector<std::string> first = {"banner"};
    // The sixth opening adds the full-screen ad, the seventh brings the banner back, the eighth to
    // eleventh add nothing, and the twelfth adds the next full-screen ad.
    const std::vector<std::string> sixth = {"banner", "interstitial"};
    const std::vector<std::string> seventh = {"banner", "interstitial", "banner"};
    const std::vector<std::string> twelfth = {"banner", "interstitial", "banner", "interstitial"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(afterOpening[i], first) << "opening " << i + 1;
    EXPECT_EQ(afterOpening[5], sixth);
    EXPECT_EQ(afterOpening[6], seventh);
    for (int i = 7; i < 11; ++i) EXPECT_EQ(afterOpening[i], seventh) << "opening " << i + 1;
    EXPECT_EQ(afterOpening[11], twelfth);
    EXPECT_EQ(app.ctx().admob->counter(), 0);
}

TEST_F(AdmobTest, OpeningsBeforeTheUnitIdIsKnownCountButShowNothing) {
    start({.status = 200, .body = "late", .delayMs = 5000});
    for (int i = 0; i < 6; ++i) openCartoons();
    EXPECT_TRUE(ads().shown().empty());
    EXPECT_EQ(app.ctx().admob->counter(), 0); // the sixth went by
    // The late answer brings only the banner. The full-screen ad that fell due at the sixth
    // opening is not made up for.
    app.advance(5000);
    EXPECT_EQ(shownTypes(), std::vector<std::string>{"banner"});
    openCartoons(); // the seventh asks for the banner again
    EXPECT_EQ(shownTypes(), (std::vector<std::string>{"banner", "banner"}));
}

TEST_F(AdmobTest, InTheSimulatorNoRequestIsMadeAndNoAdAskedFor) {
    AppHarness sim({.simulator = true});
    sim.writeStoredFile("lumetta.settings", "[]");
    sim.start();
    sim.advance(100);
    // Twelve openings would reach the full-screen ad twice, and the direct Show() below goes round
    // the counter, so both ways to an ad are covered.
    for (int i = 0; i < 12; ++i) sim.ctx().dispatcher->startCartoonsPage();
    sim.ctx().admob->Show("banner");
    EXPECT_TRUE(sim.fakeHttp().requestsTo(sim.ctx().settings.serverBase + Admob::kUnitIdPath).empty());
    EXPECT_TRUE(sim.backend().ads().inits().empty());
    EXPECT_TRUE(sim.backend().ads().shown().empty());
}

TEST_F(AdmobTest, EveryRequestIsMarkedAsDirectedAtChildren) {
    start();
    // Seven openings leave banner, full-screen ad and banner; the direct Show() with a position
    // makes the fourth request, so every way of asking is checked for the mark.
    for (int i = 0; i < 7; ++i) openCartoons();
    app.ctx().admob->Show("banner", 10.0, 20.0);
    ASSERT_EQ(ads().inits().size(), 1u);
    EXPECT_EQ(ads().inits()[0].audience, AdAudience::ChildDirected);
    ASSERT_EQ(ads().shown().size(), 4u);
    for (const auto& shown : ads().shown()) EXPECT_EQ(shown.audience, AdAudience::ChildDirected) << shown.adType;
}

TEST_F(AdmobTest, TheListenerLogsEveryEventAndMarksErrors) {
    start();
    // The good event goes first, since the absence of the error line can be checked only before an
    // error has been logged.
    ads().send({.isError = false, .response = "loaded"});
    EXPECT_TRUE(app.containsLine("[Admob] Message received from the ads library: \tloaded"));
    EXPECT_FALSE(app.containsLine("[Admob] Error Loading Ad"));
    ads().send({.isError = true, .response = "no fill"});
    EXPECT_TRUE(app.containsLine("[Admob] Message received from the ads library: \tno fill"));
    EXPECT_TRUE(app.containsLine("[Admob] Error Loading Ad"));
}

TEST_F(AdmobTest, AfterAnErrorTheBannerIsAskedForAgainThreeTimesWithGrowingPauses) {
    start();
    const auto bannerCount = [&] {
        const auto types = shownTypes();
        return std::count(types.begin(), types.end(), std::string("banner"));
    };
    ASSERT_EQ(bannerCount(), 1);
    // The pause doubles with each error in a row: 30, 60, then 120 seconds. Each round looks 100
    // ms before the pause ends and 100 ms after it, so a retry that comes early, late or twice
    // fails.
    for (double pause : {30000.0, 60000.0, 120000.0}) {
        const auto before = bannerCount();
        ads().send({.isError = true, .response = "no fill"});
        ads().send({.isError = true, .response = "no fill"}); // a second error waits for the same retry
        app.advance(pause - 100);
        EXPECT_EQ(bannerCount(), before) << pause;
        app.advance(200);
        EXPECT_EQ(bannerCount(), before + 1) << pause;
    }
    ads().send({.isError = true, .response = "no fill"});
    // Ten minutes is well past the 240 seconds that another doubling would give, so a fourth retry
    // would show up here.
    app.advance(600000);
    EXPECT_EQ(bannerCount(), 4); // three retries in a row, then it waits for a good event

    ads().send({.isError = false, .response = "loaded"});
    ads().send({.isError = true, .response = "no fill"});
    // The good event starts the row afresh: the next retry comes after the first pause of 30
    // seconds again. That makes one banner at the start, three retries and this one, five in all.
    app.advance(30100);
    EXPECT_EQ(bannerCount(), 5);
}

TEST_F(AdmobTest, ARetryDoesNotPutTheBannerOverAFullScreenAd) {
    start();
    for (int i = 0; i < 6; ++i) openCartoons();
    ASSERT_EQ(shownTypes().back(), "interstitial");
    ads().send({.isError = true, .response = "no fill"});
    // The first retry falls due at 30 seconds, so by 31 it would have put a banner at the end of
    // the history.
    app.advance(31000);
    EXPECT_EQ(shownTypes().back(), "interstitial");
}

} // namespace
