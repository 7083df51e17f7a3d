// The cross-promotion banner: its timing on the virtual clock, its pictures and sides, its
// touches, and the stored and downloaded lists it shows from.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "app/Dispatcher.h"
#include "outreach/Reklama.h"
#include "platform/Image.h"
#include "screens/ScreensContext.h"
#include "shell/Screen.h"

namespace {

using lumetta::AdEntry;
using lumetta::Reklama;
using lumetta::Screen;
using lumetta::testing::AppHarness;

// The file both the tests and the app use for the list; writing it before the start decides what
// the app loads.
const char* const kStoredName = "ru.reklama.json";
// A list of one entry, so the draw that picks the entry can only give the first and scripts need a
// 1 there.
const char* const kOneAd = R"([{"name":"Игра «Колбы»","text":"Собери все колбы!","url":"https://example.org/flasks"}])";

// Each test calls start() itself rather than having SetUp() do it, because stored files and fake
// server answers must be in place before the app starts: the start loads the stored list and
// fetches the server's. The helpers then drive the banner on the virtual clock.
class ReklamaTest : public ::testing::Test {
protected:
    // By default one ad is stored. Passing nullopt leaves the file out altogether, which is not
    // the same as "[]", a valid list without entries.
    void start(std::optional<std::string> stored = std::string(kOneAd)) {
        app.writeStoredFile("lumetta.settings", "[]");
        if (stored) app.writeStoredFile(kStoredName, *stored);
        app.start();
    }
    Reklama& reklama() { return *app.ctx().reklama; }
    // Built from the same settings as the app's own request, so that a fake answer registered for
    // it matches.
    std::string listUrl() { return app.ctx().settings.serverBase + Reklama::kListPath; }
    // Reads the file, not the list in memory; a missing or malformed file gives a discarded value.
    nlohmann::json storedList() {
        return nlohmann::json::parse(app.readStoredFile(kStoredName).value_or(""), nullptr, false);
    }
    std::vector<std::string> headlines() {
        std::vector<std::string> out;
        // The list can be absent, as after adsClear(); the result is then empty, just as for a
        // list without entries.
        if (reklama().list())
            for (const auto& e : *reklama().list()) out.push_back(e.name);
        return out;
    }
    // A named part of the banner, groups included (getObject never returns a group).
    platform::DisplayObjectPtr part(const std::string& name) {
        const auto& banner = reklama().banner();
        // No banner exists before a show or after the slide out has ended.
        if (!banner) return nullptr;
        for (const auto& child : banner->children()) {
            if (child->name() == name) return child;
            // Only one level of groups is entered; a part nested deeper is not found.
            if (auto* group = dynamic_cast<platform::Group*>(child.get()))
                for (const auto& inner : group->children())
                    if (inner->name() == name) return inner;
        }
        return nullptr;
    }
    // Slides the banner in and waits for the slide to end.
    void showBanner() {
        // adsShow() shows the banner without waiting for the schedule and without drawing the
        // chance. The 50 ms over the slide's length let its end be handled.
        reklama().adsShow();
        app.advance(Reklama::kSlideMs + 50);
    }
    void hideBanner() {
        reklama().adsHide();
        app.advance(Reklama::kSlideMs + 50);
    }
    // A content point inside the first line of a text block of the banner.
    platform::Point pointOn(const std::string& block) {
        auto group = std::dynamic_pointer_cast<platform::Group>(part(block));
        // With no such block the point lies far off the content, so a tap there misses and the
        // test fails on its checks instead of on a null pointer.
        if (!group || group->numChildren() == 0) return {-1000, -1000};
        // The text is rotated, but the centre of a rotated rectangle's bounds is still the centre
        // of the rectangle. The first line is measured alone because the middle of a whole block
        // may fall between two lines.
        const platform::Bounds b = group->child(0)->worldBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }

    // GoogleTest makes a new fixture for each test, so no list, banner or console line carries
    // over.
    AppHarness app;
};

TEST_F(ReklamaTest, ShowsAtTwentySecondsAndSlidesAwayAtThirty) {
    start();
    reklama().random().script({2, 1, 1}); // the chance, the entry, the left side
    // Ten milliseconds before the first decision at 20 s, to pin its moment from both sides.
    app.advance(19990);
    EXPECT_FALSE(reklama().banner());
    app.advance(10);
    ASSERT_TRUE(reklama().banner());
    // The left side starts beyond the left edge, hence the minus sign, and the banner counts as
    // busy while it slides.
    EXPECT_DOUBLE_EQ(reklama().banner()->x(), -Reklama::kOffScreenX);
    EXPECT_TRUE(reklama().isBusy());
    // The slide began at 20 s, so at 21 s the banner is at rest at x = 0.
    app.advance(1000);
    EXPECT_DOUBLE_EQ(reklama().banner()->x(), 0);
    EXPECT_FALSE(reklama().isBusy());

    app.advance(8990); // 29.99 s
    ASSERT_TRUE(reklama().banner());
    EXPECT_FALSE(reklama().isBusy());
    app.advance(10); // 30 s: the next decision takes it away
    EXPECT_TRUE(reklama().isBusy());
    // At 30.99 s the slide out is not over yet and the banner still exists; at 31.02 s it has been
    // removed.
    app.advance(990);
    EXPECT_TRUE(reklama().banner());
    app.advance(30);
    EXPECT_FALSE(reklama().banner());
    EXPECT_FALSE(reklama().isBusy());
}

TEST_F(ReklamaTest, DecidesAtTwentyThirtyFortyAndSixtySecondsOfEachMinute) {
    start();
    // 20 s and 30 s draw "no"; 40 s draws "yes" (then the entry and the left side); 60 s takes
    // it away; 80 s and 90 s draw "no"; 100 s "yes" (the entry, the right side).
    reklama().random().script({1, 1, 2, 1, 1, 1, 1, 2, 1, 2});
    // The ten draws are used as 1, 1, then 2, 1, 1, then 1, 1, then 2, 1, 2. The decision at 60 s
    // finds a banner out and draws nothing; a draw there would shift all the later ones.
    app.advance(39990);
    EXPECT_FALSE(reklama().banner());
    app.advance(10);
    ASSERT_TRUE(reklama().banner());
    EXPECT_EQ(reklama().side(), 1);
    app.advance(19990); // 59.99 s
    EXPECT_FALSE(reklama().isBusy());
    app.advance(10);
    EXPECT_TRUE(reklama().isBusy());
    app.advance(1100);
    EXPECT_FALSE(reklama().banner());
    // The advances so far add up to 61,100 ms, so this one reaches 99.99 s.
    app.advance(99990 - 61100);
    EXPECT_FALSE(reklama().banner());
    app.advance(10);
    ASSERT_TRUE(reklama().banner());
    EXPECT_EQ(reklama().side(), 2);
    // The right side starts beyond the right edge, with a positive x.
    EXPECT_DOUBLE_EQ(reklama().banner()->x(), Reklama::kOffScreenX);
}

TEST_F(ReklamaTest, PicturesAlternateFromTheSecondWhateverTheDraws) {
    start();
    // The draws are left unscripted, as the order of the pictures must not depend on them.
    for (const char* expected : {"MoreInfo/2.png", "MoreInfo/1.png", "MoreInfo/2.png"}) {
        showBanner();
        auto picture = std::dynamic_pointer_cast<platform::Image>(part("reklama_picture"));
        ASSERT_TRUE(picture);
        // Only the end of the path is compared, so the resource directory before it does not
        // matter.
        EXPECT_TRUE(picture->path().ends_with(expected)) << picture->path();
        // The banner has to be gone before the next round, so that adsShow() makes a new one with
        // the next picture.
        hideBanner();
    }
}

TEST_F(ReklamaTest, EachSideFillsItsBottomCornerWithTheTextTurnedTowardsTheMiddle) {
    start();
    const double W = app.ctx().profile.contentWidth;
    const double H = app.ctx().profile.contentHeight;
    for (int side : {1, 2}) {
        // Two draws, the entry and the side, where the scheduled show takes three: adsShow() skips
        // the chance.
        reklama().random().script({1, side});
        showBanner();
        const auto picture = part("reklama_picture");
        const auto texts = part("reklama_text");
        ASSERT_TRUE(picture && texts);
        // Measured after showBanner() has waited for the slide, so these are the bounds at rest.
        const platform::Bounds b = picture->worldBounds();
        EXPECT_NEAR(b.yMax, H, 0.5);
        if (side == 1) {
            EXPECT_NEAR(b.xMin, 0, 0.5);
            // A negative scale mirrors the picture for the left corner.
            EXPECT_DOUBLE_EQ(picture->xScale(), -1);
            EXPECT_DOUBLE_EQ(texts->rotation(), 50);
        } else {
            EXPECT_NEAR(b.xMax, W, 0.5);
            EXPECT_DOUBLE_EQ(texts->rotation(), -50);
        }
        hideBanner();
    }
}

TEST_F(ReklamaTest, TouchingTheTextOpensTheLinkAndTakesTheBannerAway) {
    start();
    showBanner();
    // Taken only once the banner is at rest, since the bounds move with the slide.
    const platform::Point p = pointOn("reklama_headline");
    app.tapAt(p.x, p.y);
    EXPECT_EQ(app.backend().system().openedUrls(), std::vector<std::string>{"https://example.org/flasks"});
    // The touch starts the slide out; the banner itself is removed when the slide ends.
    EXPECT_TRUE(reklama().isBusy());
    app.advance(Reklama::kSlideMs + 50);
    EXPECT_FALSE(reklama().banner());
}

TEST_F(ReklamaTest, TouchingTheTextWhileItSlidesInOpensTheLinkAndLeavesItOut) {
    start();
    reklama().adsShow();
    // The banner is still sliding in, so the touch meets it while it is busy.
    app.advance(300);
    const platform::Point p = pointOn("reklama_body");
    app.tapAt(p.x, p.y);
    EXPECT_EQ(app.backend().system().openedUrls().size(), 1u);
    // Long enough for both a slide in and a slide out. The banner at x = 0 afterwards shows that
    // the touch neither stopped the slide nor queued a departure.
    app.advance(2000);
    ASSERT_TRUE(reklama().banner());
    EXPECT_DOUBLE_EQ(reklama().banner()->x(), 0);
    // With a banner out, the decision takes it away without drawing a chance.
    reklama().adsStart(); // the next decision takes it away
    app.advance(Reklama::kSlideMs + 50);
    EXPECT_FALSE(reklama().banner());
}

TEST_F(ReklamaTest, ATouchBesideTheBannerTakesItAwayAndReachesTheScreenBelow) {
    start();
    app.advance(1000); // the home screen
    showBanner();
    // One tap does two things: it sends the banner away, and it still reaches the button beneath.
    ASSERT_TRUE(app.tap("store"));
    EXPECT_TRUE(app.containsLine("pressed: store"));
    EXPECT_TRUE(app.backend().system().openedUrls().empty());
    EXPECT_TRUE(reklama().isBusy());
    // The catalogue, opened while the banner was out, is drawn above it.
    app.advance(20);
    auto& stage = app.backend().stage().root();
    ASSERT_TRUE(reklama().banner());
    // A lower index is drawn earlier and so lies further down; the banner's index must be below
    // that of the screen's group.
    EXPECT_LT(*stage.indexOf(*reklama().banner()), *stage.indexOf(*app.ctx().rootGroup));
    app.advance(Reklama::kSlideMs + 50);
    EXPECT_FALSE(reklama().banner());
}

TEST_F(ReklamaTest, AnEmptyStoredListNeverShowsABanner) {
    start("[]");
    EXPECT_TRUE(app.containsLine("загрузили локальную рекламу"));
    // "[]" is a readable list and is kept as it is; the built-in ad replaces only a list that
    // cannot be read.
    EXPECT_EQ(reklama().adsSize(), 0);
    // Every chance says yes, for the four decisions at 20, 30, 40 and 60 s, so the missing banner
    // is due to the empty list and not to the draws.
    reklama().random().script({2, 2, 2, 2});
    app.advance(61000);
    reklama().adsShow();
    EXPECT_FALSE(reklama().banner());
}

TEST_F(ReklamaTest, WithoutAReadableStoredListTheBuiltInAdIsMadeAndSaved) {
    // A list stored whole before lists had a bound: larger than any answer may be.
    std::string oversized = "[";
    while (oversized.size() < (5u << 20)) oversized += R"({"name":"n","text":"t","url":"https://x.invalid/"},)";
    // Turns the comma after the last entry into the closing bracket, which makes the text valid
    // JSON. What is wrong with this list is its size alone, just over 5 << 20 = 5,242,880 bytes.
    oversized.back() = ']';
    // Four ways to have no usable list: no file, broken JSON, an object where an array belongs,
    // and a list that is too large.
    for (std::optional<std::string> stored : {std::optional<std::string>{}, std::optional<std::string>{"{broken"},
                                              std::optional<std::string>{R"({"name":"x"})"},
                                              std::optional<std::string>{oversized}}) {
        // Each case starts its own harness; the fixture's app is not started here.
        AppHarness fresh;
        fresh.writeStoredFile("lumetta.settings", "[]");
        if (stored) fresh.writeStoredFile(kStoredName, *stored);
        fresh.start();
        EXPECT_TRUE(fresh.containsLine("инициализировали новую локальную рекламу"));
        // Read back from the file, because the built-in ad has to be saved as well as made.
        const auto saved = nlohmann::json::parse(fresh.readStoredFile(kStoredName).value_or(""), nullptr, false);
        ASSERT_TRUE(saved.is_array() && saved.size() == 1u) << saved.dump();
        EXPECT_EQ(saved[0]["name"], "Качай приложение «Громбули»");
        EXPECT_EQ(saved[0]["url"], fresh.ctx().settings.crossPromotionLink);
        EXPECT_FALSE(saved[0]["text"].get<std::string>().empty());
    }
}

TEST_F(ReklamaTest, TheServerListReplacesTheStoredOneLeavingOutIncompleteAndUnsafeEntries) {
    // Registered before start(), whose sequence makes the fetch. Of the seven elements, only А and
    // Д have a name, a text and an accepted link; the others fail through an empty text, a
    // javascript: or file: link, a numeric name, or not being an object.
    app.fakeHttp().answer(listUrl(), {.status = 200,
                                      .body = R"json([{"name":"А","text":"Текст А","url":"https://example.org/a"},
                                                  {"name":"Б","text":"","url":"https://example.org/b"},
                                                  {"name":"В","text":"Текст В","url":"javascript:alert(1)"},
                                                  {"name":"Г","text":"Текст Г","url":"file:///etc/passwd"},
                                                  {"name":7,"text":"Текст","url":"https://example.org/n"},
                                                  "stray",
                                                  {"name":"Д","text":"Текст Д","url":"market://details?id=d"}])json"});
    start();
    app.advance(100);
    EXPECT_TRUE(app.containsLine("успешно проверили новую рекламу на сервере"));
    EXPECT_TRUE(app.containsLine("очистили локальную рекламу"));
    EXPECT_TRUE(app.containsLine("загрузили интернет рекламу"));
    EXPECT_EQ(headlines(), (std::vector<std::string>{"А", "Д"}));
    // The file holds the filtered list and not the server's answer word for word, so the dropped
    // entries do not return at the next start.
    const auto saved = storedList();
    ASSERT_TRUE(saved.is_array());
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1]["url"], "market://details?id=d");
    EXPECT_EQ(reklama().loader(), Reklama::Loader::Idle);
}

TEST_F(ReklamaTest, AServerListWithoutEntriesOrAFailedFetchKeepsTheStoredList) {
    struct Case {
        const char* name;
        platform::headless::FakeAnswer answer;
        const char* line;
    };
    // The first four answers arrive with status 200 but contain no entries to take. The 404
    // carries a well-formed list, to show that the status is checked before the body is used.
    const Case cases[] = {
        {"empty list", {.status = 200, .body = "[]"}, "новой рекламы нет"},
        {"not JSON", {.status = 200, .body = "<html>oops"}, "новой рекламы нет"},
        {"an object", {.status = 200, .body = R"({"name":"x","text":"y","url":"https://z"})"}, "новой рекламы нет"},
        {"empty body", {.status = 200, .body = ""}, "новой рекламы нет"},
        {"error status", {.status = 404, .body = R"([{"name":"x","text":"y","url":"https://z"}])"},
         "сеть есть, но загрузить рекламу не удалось"},
        {"network error", {.status = 0, .networkError = true}, "Ошибка сети: не удалось загрузить рекламу"},
    };
    for (const Case& c : cases) {
        AppHarness run;
        run.writeStoredFile("lumetta.settings", "[]");
        run.writeStoredFile(kStoredName, kOneAd);
        run.fakeHttp().answer(run.ctx().settings.serverBase + Reklama::kListPath, c.answer);
        run.start();
        run.advance(100);
        EXPECT_TRUE(run.containsLine(c.line)) << c.name;
        EXPECT_FALSE(run.containsLine("загрузили интернет рекламу")) << c.name;
        auto& r = *run.ctx().reklama;
        // ASSERT, because getValue() is dereferenced next.
        ASSERT_EQ(r.adsSize(), 1) << c.name;
        EXPECT_EQ(r.getValue()->url, "https://example.org/flasks") << c.name;
        // Both sides are parsed, so a difference in spacing does not count.
        EXPECT_EQ(nlohmann::json::parse(run.readStoredFile(kStoredName).value_or(""), nullptr, false),
                  nlohmann::json::parse(kOneAd))
            << c.name;
        // The stored ad must also still be showable after the failed fetch.
        r.adsShow();
        EXPECT_TRUE(r.banner()) << c.name;
    }
}

TEST_F(ReklamaTest, AServerListOfOnlyUnusableEntriesLeavesAnEmptyListAndNoBanner) {
    app.fakeHttp().answer(listUrl(), {.status = 200, .body = R"([{"name":"x","text":"","url":"https://z"}])"});
    start();
    app.advance(100);
    EXPECT_EQ(reklama().adsSize(), 0);
    // Unlike "[]", an answer that has entries does replace the stored list, even when the filter
    // leaves none of them.
    EXPECT_EQ(storedList(), nlohmann::json::array());
    reklama().adsShow();
    EXPECT_FALSE(reklama().banner());
}

TEST_F(ReklamaTest, ACallDuringAFetchIsIgnored) {
    // The 300 ms delay keeps the start's fetch open while the next two calls are made, at 0 and at
    // 100 ms.
    app.fakeHttp().answer(listUrl(), {.status = 200, .body = kOneAd, .delayMs = 300});
    start(); // the start sequence fetches once
    reklama().adsLoadFromNet();
    app.advance(100);
    reklama().adsLoadFromNet();
    EXPECT_EQ(reklama().loader(), Reklama::Loader::Waiting);
    // The clock is now at 500 ms, well past the answer.
    app.advance(400);
    EXPECT_EQ(app.fakeHttp().requestsTo(listUrl()).size(), 1u);
    EXPECT_EQ(reklama().loader(), Reklama::Loader::Idle);
    // Once it has ended, the next call fetches again (as the catalogue update does).
    reklama().adsLoadFromNet();
    EXPECT_EQ(app.fakeHttp().requestsTo(listUrl()).size(), 2u);
}

TEST_F(ReklamaTest, TheFirstOfTwoEntriesWithOneHeadlineIsAlwaysTheOneShown) {
    start("[]");
    // The arguments are the text, the link and then the headline. Both entries share the headline,
    // and only their texts tell them apart.
    reklama().set("первый", "https://example.org/1", "Одно имя");
    reklama().set("второй", "https://example.org/2", "Одно имя");
    // Unscripted draws: if the two entries had even chances, twenty draws would miss the second
    // about once in 2^20, or a million, runs.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(reklama().getValue()->text, "первый");
    EXPECT_FALSE(reklama().getValue(std::string("Другое")));
}

TEST_F(ReklamaTest, ALinkThatCannotBeOpenedSafelyIsRefusedAtTheTouch) {
    start();
    platform::TouchEvent ended;
    ended.phase = platform::TouchPhase::Ended;
    // Calls the handler directly with a link of its own, so that the check at the touch is tested
    // apart from the filter on downloaded lists. The result is true although nothing opens: a
    // refused touch still counts as handled.
    EXPECT_TRUE(reklama().adsOnTouch(ended, "intent://x#Intent;end"));
    EXPECT_TRUE(app.backend().system().openedUrls().empty());
    EXPECT_TRUE(app.containsText("ссылка рекламы отклонена: intent://x#Intent;end"));
}

TEST_F(ReklamaTest, ClearingAndSavingSayWhatHappened) {
    start();
    reklama().adsClear();
    EXPECT_TRUE(app.containsLine("очистили локальную рекламу"));
    // After clearing there is no list at all, rather than an empty one, and so adsSave() has
    // nothing to write.
    EXPECT_FALSE(reklama().list());
    reklama().adsSave();
    EXPECT_TRUE(app.containsLine("Не удалось сохранить локальную рекламу"));
    // The line is already in the console from the first clear, so only its count can show that the
    // second added nothing.
    const auto before = app.countLines("очистили локальную рекламу");
    reklama().adsClear(); // nothing to clear: no line
    EXPECT_EQ(app.countLines("очистили локальную рекламу"), before);
}

} // namespace
