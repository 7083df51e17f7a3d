// The dispatcher: which row a name reaches, the screen starts, and the back button's slide.
#include <gtest/gtest.h>

#include <algorithm>

#include "AppHarness.h"
#include "shell/AppContext.h"
#include "app/Dispatcher.h"
#include "shell/Screen.h"
#include "shell/Texts.h"

namespace {

using lumetta::EpisodeRecord;
using lumetta::testing::AppHarness;

// The file of the last sound started on the channel.
std::string lastPlayed(AppHarness& app, int channel) {
    std::string path;
    for (const auto& call : app.backend().audio().callsOn(channel))
        if (call.kind == platform::headless::AudioCall::Kind::Play) path = call.path;
    return path.substr(path.find_last_of('/') + 1);
}

// The home screen is up; the library holds episodes whose ids look like other rows' names, so
// a row that comes later than it should would open an info screen instead.
class DispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.start();
        app.advance(1000);
        for (const char* id : {"ep1", "lamp7", "tablo_lamp9", "screen9", "back_button-x", "favourite_on-ep1", "store"}) {
            EpisodeRecord r;
            r.id = id;
            app.ctx().mediaStash->push_back(r);
        }
    }

    lumetta::Dispatcher& dispatcher() { return static_cast<lumetta::Dispatcher&>(*app.ctx().dispatcher); }
    std::size_t screenChanges() const {
        const auto& lines = app.consoleLines();
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("[UI] удалено ", 0) == 0; });
    }
    platform::DisplayObjectPtr addButton(const std::string& name, double x = 0) {
        auto button = app.ctx().platform.display.newRect(60, 60);
        button->setName(name);
        button->setX(x);
        app.ctx().rootGroup->insert(button);
        return button;
    }
    std::string alertText(int n) { return app.ctx().T->text("m_alerts", "ru", n); }

    AppHarness app;
};

struct RowCase {
    const char* name;
    bool changesScreen;
    bool isMainAfter;
    const char* currentIdAfter; // null: none
};

class DispatcherRow : public DispatcherTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(DispatcherRow, NameReachesItsRow) {
    const RowCase& c = GetParam();
    const auto before = screenChanges();
    dispatcher().rebuild(c.name);
    EXPECT_TRUE(app.containsLine(std::string("pressed: ") + c.name));
    EXPECT_EQ(screenChanges() - before, c.changesScreen ? 1u : 0u);
    EXPECT_EQ(app.ctx().isMain, c.isMainAfter);
    if (c.currentIdAfter) EXPECT_EQ(app.ctx().current_id.value_or("<none>"), c.currentIdAfter);
    else EXPECT_FALSE(app.ctx().current_id);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DispatcherRow,
    ::testing::Values(RowCase{"ep1", true, false, "ep1"},             // last row: an episode's card
                      RowCase{"store", true, false, nullptr},         // the catalogue, though an id too
                      RowCase{"cartoons", true, false, nullptr},
                      RowCase{"moregames", true, false, nullptr},
                      RowCase{"lamp7", false, true, nullptr},         // a lamp flash first
                      RowCase{"tablo_lamp9", false, true, nullptr},
                      RowCase{"screen9", false, true, nullptr},
                      RowCase{"favourite_on-ep1", false, true, nullptr},
                      RowCase{"back_button-x", false, true, nullptr}, // by its prefix: not m, s, c
                      RowCase{"leiko1", false, true, nullptr},        // nothing but its sound
                      RowCase{"no-such-episode", false, true, nullptr}),
    [](const auto& info) {
        std::string n = info.param.name;
        std::replace_if(n.begin(), n.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
        return n;
    });

TEST_F(DispatcherTest, OnlyTheEndedPhaseActs) {
    platform::TouchEvent began;
    began.phase = platform::TouchPhase::Began;
    began.target = addButton("store");
    EXPECT_TRUE(dispatcher().onPressedButton(began));
    EXPECT_FALSE(app.containsLine("pressed: store"));
    EXPECT_TRUE(app.ctx().isMain);
}

TEST_F(DispatcherTest, AnObjectWithoutANameIsUnrecognisedAndClicks) {
    platform::TouchEvent ended;
    ended.phase = platform::TouchPhase::Ended;
    ended.target = app.ctx().platform.display.newGroup();
    dispatcher().onPressedButton(ended);
    EXPECT_TRUE(app.containsLine("pressed: не опознанный объект!"));
    EXPECT_EQ(lastPlayed(app, 1), "click.mp3");
}

TEST_F(DispatcherTest, ARebuildEventClicksLikeARealTap) {
    dispatcher().rebuild("cartoons");
    EXPECT_EQ(lastPlayed(app, 1), "click.mp3");
}

TEST_F(DispatcherTest, RatingAsksWithItsThreeButtons) {
    dispatcher().rebuild("rating");
    auto alert = app.openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), alertText(28));
    EXPECT_EQ(alert->message(), "");
    EXPECT_EQ(alert->buttons(), (std::vector<std::string>{alertText(29), alertText(30), alertText(31)}));
}

TEST_F(DispatcherTest, DeleteAsksBeforeDeleting) {
    dispatcher().rebuild("delete");
    auto alert = app.openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), alertText(20));
    EXPECT_EQ(alert->message(), alertText(21));
    EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"OK", "Cancel"}));
}

TEST_F(DispatcherTest, DownloadAndWatchAreCountedWithTheCurrentEpisode) {
    dispatcher().rebuild("ep1");
    dispatcher().rebuild("download");
    dispatcher().rebuild("watch");
    auto stored = nlohmann::json::parse(app.readStoredFile("analytics.dat").value_or(""), nullptr, false);
    ASSERT_TRUE(stored.is_object());
    ASSERT_EQ(stored.size(), 1u);
    const auto& today = stored.begin().value();
    EXPECT_EQ(today["Загрузка: ep1"], 1);
    EXPECT_EQ(today["Просмотр: ep1"], 1);
}

TEST_F(DispatcherTest, TheSwitchesFlipStoreAndMoveTheMusic) {
    dispatcher().rebuild("music_check");
    EXPECT_FALSE(app.backend().audio().isPlaying(30));
    dispatcher().rebuild("sound_check");
    auto stored = nlohmann::json::parse(*app.readStoredFile("lumetta.sounds"));
    EXPECT_EQ(stored, (nlohmann::json{{"isMusic", false}, {"isSound", false}}));
    dispatcher().rebuild("music_check");
    EXPECT_TRUE(app.backend().audio().isPlaying(30));
}

TEST_F(DispatcherTest, BackButtonSlidesOutThenItsScreenIsBuilt) {
    dispatcher().rebuild("ep1");
    app.advance(500); // the card's own back button has slid in
    auto back = lumetta::Screen::getObject(app.ctx().rootGroup, "back_button-s");
    ASSERT_TRUE(back);
    const auto before = screenChanges();
    dispatcher().rebuild("back_button-s");
    app.advance(250);
    const double restX = app.ctx().elements.store_page.find("back")->x;
    EXPECT_NEAR(back->x(), restX / 2, std::abs(restX) * 0.1 + 1);
    app.advance(249);
    EXPECT_EQ(screenChanges(), before);
    app.advance(1);
    EXPECT_EQ(screenChanges(), before + 1);
    EXPECT_EQ(app.ctx().location, "store"); // the tablet's catalogue
    EXPECT_FALSE(app.ctx().isMain);
}

TEST_F(DispatcherTest, AMissingBackButtonLeadsHomeAtOnce) {
    dispatcher().rebuild("ep1");
    dispatcher().startPage("c");
    EXPECT_TRUE(app.ctx().isMain);
}

TEST_F(DispatcherTest, BackTwiceWithinTheSlideBuildsHomeOnce) {
    dispatcher().rebuild("store");
    addButton("back_button-m");
    const auto before = screenChanges();
    app.key("back");
    app.advance(200);
    app.key("back");
    app.advance(1000);
    EXPECT_EQ(screenChanges(), before + 1);
    EXPECT_TRUE(app.ctx().isMain);
}

// A screen's twenty-minute reset cancels every stashed move. The back button's slide is the
// user's "leave": one the reset catches still ends, and leads where it would have; the screen it
// leads to then runs its own timers only, as after any back press.
TEST_F(DispatcherTest, AResetCaughtInTheBackSlideStillLeaves) {
    struct Case {
        const char* open;   // what the screen is opened by
        const char* back;   // its back button
        const char* marker; // an element of the screen the back button leads to
    };
    const Case cases[] = {{"store", "back_button-m", "open_settings"},
                          {"cartoons", "back_button-m", "open_settings"},
                          {"ep1", "back_button-s", "back_button-m"}};
    const auto liveTimers = [this] {
        return std::count_if(app.ctx().timerStash.begin(), app.ctx().timerStash.end(),
                             [](const platform::TimerHandle& t) { return t && t->isActive(); });
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.open);
        // An ordinary back press first: the timers the next screen runs on its own.
        dispatcher().rebuild(c.open);
        app.advance(600);
        dispatcher().rebuild(c.back);
        app.advance(600);
        ASSERT_TRUE(lumetta::Screen::getObject(app.ctx().rootGroup, c.marker));
        const auto ownTimers = liveTimers();

        dispatcher().rebuild(c.open); // its tick starts now; tick 1201 comes 1 201 000 ms later
        app.advance(1201 * 1000.0 - 200);
        const auto before = screenChanges();
        dispatcher().rebuild(c.back);
        app.advance(250);
        EXPECT_EQ(screenChanges(), before + 1);
        EXPECT_TRUE(lumetta::Screen::getObject(app.ctx().rootGroup, c.marker)) << "the press was lost";
        EXPECT_EQ(liveTimers(), ownTimers);
    }
}

} // namespace

namespace {

// What the favourite row passes on: until My cartoons acts on it, the state and the id as read
// from the mark's name are all there is to see.
TEST(FavouriteRow, StateAndIdComeFromFixedPlacesOfTheName) {
    struct Case {
        const char* name;
        const char* state;
        const char* id;
    };
    const Case cases[] = {
        {"favourite_on-ep1", "on", "ep1"},
        {"favourite_of-ep1", "of", "ep1"},
        {"favourite_on-a-b", "on", "a-b"},                        // hyphens inside the id stay
        {"favourite_of-favourite_on-x", "of", "favourite_on-x"},  // only the first mark counts
        {"favourite_on-Лунтик", "on", "Лунтик"},
        {"favourite_of-", "of", ""},
        {"favourite_o", "o", ""},
        {"favourite", "", ""},
    };
    for (const auto& c : cases) {
        const auto mark = lumetta::Dispatcher::favouriteMark(c.name);
        EXPECT_EQ(mark.state, c.state) << c.name;
        EXPECT_EQ(mark.id, c.id) << c.name;
    }
}

} // namespace
