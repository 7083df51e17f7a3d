// Every screen of every profile, as on a device (the ad network on), with the cross-promotion
// banner in and out on both sides: a child's tap meant for the app never lands on an ad.
//
// - The ad network's banner covers nothing that takes touches (a layer over the whole screen,
//   such as a window's dimmer, aside), and the idle figures never peek in under it.
// - The cross-promotion banner's picture and texts lie over none of the screen's buttons.
// - No invisible tap area lies in front of a list or a strip, where it would take the taps
//   meant for what the list holds.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "DumpGeometry.h"
#include "app/Dispatcher.h"
#include "outreach/Admob.h"
#include "outreach/Reklama.h"
#include "platform/AdPlacement.h"
#include "screens/ScreensContext.h"

namespace {

using lumetta::Reklama;
using lumetta::testing::AppHarness;
using lumetta::testing::Quad;
using lumetta::testing::Touchable;
using platform::Bounds;

struct ProfileCase {
    int screenLong, screenShort;
    const char* device;
};
const ProfileCase kProfiles[] = {{1280, 800, "1280x800"}, {854, 480, "854x480"}, {800, 480, "800x480"}};

// The buttons a child goes by: the home screen's ways into the app and every back button.
bool isNavigationButton(const std::string& name) {
    static const char* const kNames[] = {"store", "cartoons", "moregames", "open_settings", "open_doYouKnow"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames) || name.rfind("back_button-", 0) == 0;
}

// The idle figures cross every screen; where they can go is checked from their paths instead.
bool isIdleFigure(const std::string& name) { return name == "virus1" || name == "virus2"; }

// The three longest lists of the demo server's ads stand in for what the server may send.
const char* const kAds = R"([
  {"name": "Качай приложение «Громбули»", "text": "Все приключения Громбулей в одном приложении: знакомься с героями и смотри любимые мультфильмы!", "url": "https://play.google.com/store/apps/details?id=com.quillaby.grombuli"},
  {"name": "Раскраски «Цветная лаборатория»", "text": "Раскрась Лейко, Кеттлбота и Тувика в любимые цвета и оживи их лабораторию!", "url": "https://play.google.com/store/apps/details?id=com.quillaby.colorlab"},
  {"name": "Игра «Бегущие вирусы»", "text": "Помоги зелёному и фиолетовому вирусам пробежать через всю лабораторию и собрать колбы!", "url": "https://play.google.com/store/apps/details?id=com.quillaby.virusrun"}
])";

class Walk {
public:
    explicit Walk(const ProfileCase& p)
        : m_profile(p), app({.screenLong = p.screenLong, .screenShort = p.screenShort, .simulator = false}) {
        app.writeStoredFile("ru.reklama.json", kAds);
        const std::string base = app.ctx().settings.serverBase;
        app.fakeHttp().answer(base + lumetta::Admob::kUnitIdPath, {.status = 200, .body = "f00dfeedc0ffee1"});
        const std::string kind = p.screenLong == 1280 ? "iphonehorizontal" : "iphonevertical";
        app.fakeHttp().answer(base + "/moregames", {.status = 200, .body = nlohmann::json::array({
            {{"pk", "1"}, {"url", "https://example.org/one"}, {"device", kind}},
            {{"pk", "2"}, {"url", "https://example.org/two"}, {"device", kind}}}).dump()});
        const std::string picture = *readResource(std::string(p.device == std::string("1280x800") ? "1280x800" : "800x480") +
                                                  "/ru/moregames/lenta.png");
        for (const char* pk : {"1", "2"}) app.fakeHttp().answer(base + "/moregames/" + pk, {.status = 200, .body = picture});
        app.start();
        app.advance(1500);
    }

    // Opens what the name opens, as a tap on it would, and lets it come to rest.
    void press(const std::string& name, double settleMs = 1600) {
        app.ctx().dispatcher->rebuild(name);
        app.advance(settleMs);
    }
    lumetta::EpisodeRecord& episode(std::size_t i) { return (*app.ctx().mediaStash)[i]; }

    // Every check on the screen as it stands: without the cross-promotion banner, then with it
    // on the left and on the right.
    void check(const std::string& scene) {
        SCOPED_TRACE(std::string(m_profile.device) + ", " + scene);
        takeBannerAway();
        checkTree(app.backend().dumpTree(), false);
        for (int side : {1, 2}) {
            SCOPED_TRACE(side == 1 ? "cross-promotion on the left" : "cross-promotion on the right");
            bringBanner(side);
            checkTree(app.backend().dumpTree(), true);
            takeBannerAway();
        }
    }

    // Where the idle figures of every list can go: from hidden beyond the edge to peeking in.
    void checkFigurePaths() {
        const Bounds banner = bannerBounds();
        const auto& e = app.ctx().elements;
        auto figure = app.backend().display().newImage(e.main_page.find("virus1")->image);
        ASSERT_TRUE(figure);
        const double w = figure->width(), h = figure->height();
        const std::pair<const char*, const lumetta::Page*> pages[] = {
            {"main_page", &e.main_page}, {"store_page", &e.store_page}, {"cartoons_page", &e.cartoons_page},
            {"moregames_page", &e.moregames_page}};
        for (const auto& [name, page] : pages) {
            ASSERT_TRUE(page->virus_coords) << name;
            const auto& c = *page->virus_coords;
            for (std::size_t i = 0; i < c.size(); ++i) {
                const Bounds from = turnedBox(c.start.x[i], c.start.y[i], c.start.r[i], w, h);
                const Bounds to = turnedBox(c.finish.x[i], c.finish.y[i], c.finish.r[i], w, h);
                const Bounds path{std::min(from.xMin, to.xMin), std::min(from.yMin, to.yMin), std::max(from.xMax, to.xMax),
                                  std::max(from.yMax, to.yMax)};
                EXPECT_FALSE(lumetta::testing::cut(path, banner))
                    << m_profile.device << ": the figure's path " << i + 1 << " of " << name << " passes under the ad banner";
            }
        }
    }

private:
    static Bounds turnedBox(double x, double y, double degrees, double w, double h) {
        const double a = degrees * 3.14159265358979 / 180;
        const double hw = (std::abs(std::cos(a)) * w + std::abs(std::sin(a)) * h) / 2;
        const double hh = (std::abs(std::sin(a)) * w + std::abs(std::cos(a)) * h) / 2;
        return {x - hw, y - hh, x + hw, y + hh};
    }

    static std::optional<std::string> readResource(const std::string& path) {
        std::ifstream in(AppHarness::resourcesDir() + "/" + path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        if (!in) return std::nullopt;
        return bytes.str();
    }

    Bounds bannerBounds() {
        const auto& shown = app.backend().ads().banner();
        EXPECT_TRUE(shown) << "no ad banner on the screen";
        if (!shown) return {};
        return *platform::adBounds("banner", shown->x, shown->y, app.backend().system().screenInContent());
    }

    Reklama& reklama() { return *app.ctx().reklama; }

    void takeBannerAway() {
        if (!reklama().banner()) return;
        app.advance(Reklama::kSlideMs + 100); // one still sliding in is taken away once it is in
        reklama().adsHide();
        app.advance(Reklama::kSlideMs + 100);
        ASSERT_FALSE(reklama().banner());
    }

    void bringBanner(int side) {
        // The module's own timer decides every ten seconds of its life; the banner comes in
        // well clear of such a moment, so nothing takes it away while it is looked at.
        const double phase = std::fmod(app.backend().now(), 10000);
        if (phase > 7000) app.advance(10000 - phase + 300);
        reklama().random().script({1, side});
        reklama().adsShow();
        app.advance(Reklama::kSlideMs + 100);
        ASSERT_TRUE(reklama().banner());
    }

    void checkTree(const nlohmann::json& tree, bool withCrossPromotion) {
        const auto all = lumetta::testing::touchables(tree);
        const Bounds screen = app.backend().system().screenInContent();
        const auto bannerEntry = lumetta::testing::entryNamed(tree, "ads.banner");
        ASSERT_TRUE(bannerEntry) << "no ad banner on the screen";
        const Bounds banner = lumetta::testing::boundsOf((*bannerEntry)["bounds"]);

        for (const Touchable& t : all) {
            if (t.kind == "ad" || t.covers(screen) || isIdleFigure(t.name)) continue;
            EXPECT_FALSE(t.overlaps(banner)) << "the ad banner lies over \"" << t.name << "\"";
        }

        // An invisible area in front of a list would take the taps meant for what the list holds.
        for (const Touchable& view : all) {
            if (view.kind != "scrollView") continue;
            const bool holdsSomething = std::any_of(all.begin(), all.end(), [&](const Touchable& t) {
                return t.index > view.index && t.index < view.end;
            });
            if (!holdsSomething) continue;
            for (const Touchable& t : all) {
                if (t.index < view.end || !t.invisible || t.covers(screen)) continue;
                EXPECT_FALSE(t.overlaps(view.reach)) << "\"" << t.name << "\" reaches into the list \"" << view.name << "\"";
            }
        }

        if (!withCrossPromotion) return;
        const auto picture = lumetta::testing::entryNamed(tree, "reklama_picture");
        ASSERT_TRUE(picture);
        std::vector<Quad> promotion = {lumetta::testing::quadFrom((*picture)["quad"])};
        for (const Touchable& t : all)
            if (t.name == "reklama_headline" || t.name == "reklama_body")
                promotion.insert(promotion.end(), t.shape.begin(), t.shape.end());
        for (const Touchable& t : all) {
            if (!isNavigationButton(t.name)) continue;
            for (const Quad& q : promotion) EXPECT_FALSE(t.overlaps(q)) << "the cross-promotion banner lies over \"" << t.name << "\"";
        }
    }

    ProfileCase m_profile;

public:
    AppHarness app;
};

class TouchSafety : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(TouchSafety, NoAdLiesOverAnythingAChildTouchesOnAnyScreen) {
    Walk walk(GetParam());
    walk.checkFigurePaths();
    walk.check("home");
    walk.press("open_settings");
    walk.check("settings window");
    walk.press("close_settings", 1200);
    walk.press("open_doYouKnow");
    walk.check("did-you-know panel");
    walk.press("close_doYouKnow", 1200);
    walk.press("cartoons");
    walk.check("My cartoons, nothing downloaded");

    walk.episode(0).now_downloading = true;
    walk.episode(2).is_downloaded = true;
    walk.episode(3).is_downloaded = true;
    walk.episode(3).is_favourite = true;
    walk.press("store");
    walk.check("catalogue with a download");
    walk.press(walk.episode(1).id);
    walk.check("card to download");
    walk.press(walk.episode(0).id);
    walk.check("card waiting for its video");
    walk.press(walk.episode(2).id);
    walk.check("card to watch");
    walk.press("social", 1000);
    walk.check("share window");
    walk.press("close_social", 1000);
    walk.press(walk.episode(3).id);
    walk.check("card of a favourite");
    walk.press("cartoons");
    walk.check("My cartoons");
    walk.press("moregames", 2500);
    walk.check("More games");
}

INSTANTIATE_TEST_SUITE_P(EveryProfile, TouchSafety, ::testing::ValuesIn(kProfiles),
                         [](const ::testing::TestParamInfo<ProfileCase>& info) {
                             std::string name = info.param.device;
                             std::replace(name.begin(), name.end(), 'x', '_');
                             return "p" + name;
                         });

} // namespace
