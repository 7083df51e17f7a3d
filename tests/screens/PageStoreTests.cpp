// The catalogue as a user sees it: the elements in their stacking order, the strips filled half
// a second after the build, which strip and place each tile takes, the marks and progress lines,
// the touch rules of each profile, the tick's decoration and its reset, and the rebuild after a
// library change.
#include <cmath>
#include <set>

#include "LibraryScreensFixture.h"
#include "platform/Image.h"

namespace lumetta::testing {
namespace {

// Each test of this suite runs once per entry of kProfiles. The bodies ask isTablet() where tablet
// and phones differ, so a new profile has to match one of those two branches.
class StoreOnEveryProfile : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Profiles, StoreOnEveryProfile, ::testing::ValuesIn(kProfiles), profileName);

// Kept apart because the touch rules differ: on the tablet a move of one unit already belongs to
// the strip, while on a phone a move of two units still opens the card.
class StoreOnPhones : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Phones, StoreOnPhones, ::testing::ValuesIn(kPhones), profileName);

// The strip (0 upper, 1 lower) whose view holds the tile, or -1.
int stripOf(LibraryScreens& s, const std::string& tileName) {
    // The tile in the loop condition matters. For a name found nowhere, the lookup in strip 0
    // would give null as well, equal the null tile and report the upper strip instead of -1.
    auto tile = s.onScreen(tileName);
    const auto& strips = s.store().strips();
    for (std::size_t i = 0; tile && i < strips.size(); ++i)
        if (Screen::getObject(strips[i]->view(), tileName) == tile) return static_cast<int>(i);
    return -1;
}

// The first line of the progress label "#-" + id, or none when the catalogue has no such label.
// (A label is a text block, a group, which name lookups search rather than return.)
std::optional<std::string> label(LibraryScreens& s, const std::string& episodeId) {
    // No value and an empty string mean different things: the episode has no label, or its label
    // is still waiting for the first tick.
    for (const auto& strip : s.store().strips())
        for (const auto& [name, line] : strip->labels())
            if (name == "#-" + episodeId) return line->text();
    return std::nullopt;
}

// Gives the block itself, for its position, where label() gives only the text. It counts on each
// strip's content holding the tile group at child 0 and the label group at child 1, so a change of
// that order has to be made here too.
platform::DisplayObjectPtr labelBlock(LibraryScreens& s, const std::string& episodeId) {
    for (const auto& strip : s.store().strips())
        for (const auto& block : static_cast<platform::Group&>(*strip->view()->content().child(1)).children())
            if (block->name() == "#-" + episodeId) return block;
    return nullptr;
}

// Builds through the dispatcher and not through openStore(), after which the other tests count the
// fill delay as already spent. Here the clock must still stand at the moment of the build to catch
// the strips empty.
TEST_P(StoreOnEveryProfile, BuildsInTheStackingOrderAndFillsTheStripsHalfASecondLater) {
    LibraryScreens s(GetParam());
    // Raised beforehand so that the check below proves the build lowers it; starting from false,
    // that check would pass whatever the build did.
    s.ctx().needUpdatePage = true;
    s.ctx().dispatcher->startStorePage();
    const bool tablet = s.ctx().profile.isTablet();
    EXPECT_EQ(s.ctx().location, tablet ? "store" : "back_button-m");
    EXPECT_FALSE(s.ctx().needUpdatePage) << "the build shows the library as it is";

    // Listed from back to front and compared as a whole, so a missing, extra or swapped element
    // fails. A new element on the screen needs its place in one or both lists.
    const std::vector<std::string> tabletOrder{
        "background", "lenta", "lenta", "lenta", "lenta", "", "", "fon_verx", "back_button-m", "tablo_lamp1",
        "tablo_lamp2", "tablo_lamp3", "leiko1", "zaglushka", "screen1", "kettlebot", "kettlebot", "lamp1", "pointer",
        "pointer", "update_fon", "update"};
    const std::vector<std::string> phoneOrder{"background", "lenta", "", "fon_verx", "back_button-m", "tablo_lamp1",
                                              "tablo_lamp2", "tablo_lamp3", "update_fon", "update"};
    EXPECT_EQ(s.stacking(s.store().group()), tablet ? tabletOrder : phoneOrder);
    for (const auto& strip : s.store().strips()) {
        EXPECT_EQ(strip->view()->kind(), platform::ObjectKind::ScrollView);
        EXPECT_TRUE(strip->view()->options().verticalScrollDisabled);
    }

    // Stops one millisecond short of the delay, then steps onto it, which pins the fill to that
    // exact moment and not merely to some time before it.
    s.app.advance(PageStore::kFillDelayMs - 1);
    EXPECT_FALSE(s.onScreen(s.id(1)));
    s.app.advance(1);
    for (int p = 1; p <= 6; ++p) EXPECT_TRUE(s.onScreen(s.id(p))) << p;
}

TEST(StoreTablet, TheFilmsLowerRowIsFlippedBelowTheUpperOne) {
    LibraryScreens s(kTablet);
    s.openStore();
    std::vector<platform::Bounds> pieces;
    for (const auto& child : s.store().group()->children())
        if (child->name() == "lenta") pieces.push_back(child->worldBounds());
    ASSERT_EQ(pieces.size(), 4u);
    const double w = pieces[0].xMax - pieces[0].xMin;
    const double h = pieces[0].yMax - pieces[0].yMin;
    // The lower row starts 10 units under the upper one. With pieces 200 high, the upper row spans
    // 170 to 370 and the lower one begins at 380.
    const double expected[4][2] = {{0, 170}, {w, 170}, {0, 180 + h}, {w, 180 + h}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(pieces[i].xMin, expected[i][0], 1e-6) << i;
        EXPECT_NEAR(pieces[i].yMin, expected[i][1], 1e-6) << i;
    }
    // Child 0 is the background and children 1 to 4 the film, so child 3 is the first lower piece.
    // Subtracting two transformed points cancels the position: a step of -1 in the picture comes
    // out as +1 on screen, which only a vertical flip gives.
    auto lower = s.store().group()->child(3);
    EXPECT_NEAR(lower->worldTransform().apply({0, -1}).y - lower->worldTransform().apply({0, 0}).y, 1, 1e-9)
        << "the lower row's picture runs upside down";
}

// The strip comes from the episode's position in the library, not from its rank among the tiles
// shown. Odd positions go to the upper strip and even ones to the lower, and downloaded episodes
// still use up their positions.
TEST(StoreTablet, ATilesStripFollowsItsPlaceInTheWholeLibrary) {
    struct Case {
        std::set<int> downloaded;
        int firstTile;      // position of the first catalogue episode
        int firstTileStrip; // 0 upper, 1 lower
    };
    // With episode 1 downloaded, the first tile is position 2 and lands in the lower strip, (2 +
    // 1) % 2 = 1. Counting only visible tiles would put it in the upper one.
    const Case cases[] = {{{}, 1, 0}, {{1}, 2, 1}, {{1, 2}, 3, 0}, {{1, 2, 3}, 4, 1}};
    for (const auto& c : cases) {
        LibraryScreens s(kTablet);
        for (int p : c.downloaded) s.episode(p).is_downloaded = true;
        s.openStore();
        for (int p : c.downloaded) EXPECT_FALSE(s.onScreen(s.id(p))) << "downloaded episodes get no tile";
        EXPECT_EQ(stripOf(s, s.id(c.firstTile)), c.firstTileStrip) << c.downloaded.size() << " downloaded in front";
        for (int p = c.firstTile; p <= 6; ++p) EXPECT_EQ(stripOf(s, s.id(p)), (p + 1) % 2) << "position " << p;
        // Holds for the third case too: position 1 is skipped, yet position 3 stands at x = 2, so
        // a downloaded episode leaves no gap within its strip.
        EXPECT_DOUBLE_EQ(s.onScreen(s.id(c.firstTile))->x(), 2) << "each strip starts at its left edge";
    }
}

TEST_P(StoreOnEveryProfile, AMissingThumbnailGetsNoTileAndTheNextOnesCloseTheGap) {
    LibraryScreens s(GetParam());
    const bool tablet = s.ctx().profile.isTablet();
    // On the tablet the upper strip holds positions 1, 3, 5; on the phones the one strip all.
    const int missing = tablet ? 3 : 2;
    // The neighbour that must move up within the same strip. On the tablet that is position 5,
    // since 4 belongs to the lower strip and would not be affected.
    const int after = tablet ? 5 : 3;
    // The file has to go before the screen opens, because whether a tile is made is settled when
    // the strips are filled.
    s.removeStoredFile(s.episode(missing).thumbnail);
    s.openStore();
    EXPECT_FALSE(s.onScreen(s.id(missing)));
    EXPECT_FALSE(s.onScreen(s.id(missing) + "#2"));
    auto next = s.onScreen(s.id(after));
    ASSERT_TRUE(next);
    const double scale = tablet ? 1 : 1.4;
    // For a picture 200 wide the second place is at 2 + 220 = 222 on the tablet and 2 + 280 = 282
    // on the phones. If the missing tile kept its place, the next one would stand a whole step
    // further on.
    const double step = std::static_pointer_cast<platform::Image>(next)->width() * (tablet ? 1.1 : 1.4);
    EXPECT_DOUBLE_EQ(next->x(), 2 + step * 1) << "second tile of its strip";
    EXPECT_DOUBLE_EQ(next->xScale(), scale);
    EXPECT_DOUBLE_EQ(s.onScreen(s.id(after) + "#2")->x(), next->x()) << "the mark sits on its thumbnail";
}

TEST(StoreScreen, AnUnsafeThumbnailNameIsNeverOpened) {
    LibraryScreens s(kTablet);
    // The path now climbs out of its folder. The refusal costs only this one tile: episode 2 still
    // appears, and the log line names the refused episode by its id.
    s.episode(1).thumbnail = "../" + s.episode(1).thumbnail;
    s.openStore();
    EXPECT_FALSE(s.onScreen(s.id(1)));
    EXPECT_TRUE(s.onScreen(s.id(2)));
    EXPECT_TRUE(s.app.containsLine("[UI] недопустимое имя картинки: " + s.id(1)));
}

TEST_P(StoreOnEveryProfile, TheMarkShowsPickWhileQueuedEvenWhenNewThenNewThenNothing) {
    struct Case {
        bool isNew, queued;
        const char* badge; // nullptr: hidden
    };
    const Case cases[] = {{false, false, nullptr}, {true, false, "new"}, {false, true, "pick"}, {true, true, "pick"}};
    LibraryScreens s(GetParam());
    // Positions count from 1, so case i is played by episode i + 1. All four combinations share
    // one catalogue.
    for (int i = 0; i < 4; ++i) {
        s.episode(i + 1).is_new = cases[i].isNew;
        s.episode(i + 1).now_downloading = cases[i].queued;
    }
    s.openStore();
    for (int i = 0; i < 4; ++i) {
        const auto& c = cases[i];
        auto mark = std::dynamic_pointer_cast<platform::Image>(s.onScreen(s.id(i + 1) + "#2"));
        ASSERT_TRUE(mark) << i;
        // The mark object exists even when there is nothing to show; it is hidden by an alpha of
        // 0. That is why the assertion above holds for the first case as well.
        EXPECT_EQ(mark->alpha(), c.badge ? 1 : 0) << i;
        if (c.badge) {
            EXPECT_TRUE(mark->path().ends_with(std::string(".") + c.badge + ".png")) << mark->path();
        }
        // No queue is set up in this test, so the presence of a progress line follows the record's
        // now_downloading alone, and is_new has no say in it.
        EXPECT_EQ(label(s, s.id(i + 1)).has_value(), c.queued) << "progress line, case " << i;
    }
}

TEST_P(StoreOnEveryProfile, TheHeadsLabelShowsItsPercentAndTheOthersWait) {
    LibraryScreens s(GetParam());
    for (int p = 1; p <= 3; ++p) s.episode(p).now_downloading = true;
    // The second episode is put at the front on purpose: the percent must follow the order of the
    // queue, not that of the library.
    s.queue({s.id(2), s.id(1), s.id(3)});
    s.openStore();
    auto head = labelBlock(s, s.id(2));
    ASSERT_TRUE(head);
    const auto thumb = s.onScreen(s.id(2));
    const bool tablet = s.ctx().profile.isTablet();
    EXPECT_DOUBLE_EQ(head->x(), thumb->x() + (tablet ? 180 : 230));
    EXPECT_DOUBLE_EQ(head->y(), thumb->y() + (tablet ? 166 : 230));
    EXPECT_EQ(label(s, s.id(2)), "") << "blank until the first tick";

    s.app.advance(500); // the first tick, one second after the build
    EXPECT_EQ(label(s, s.id(2)), "Загрузка (0%)");
    EXPECT_EQ(label(s, s.id(1)), "Ожидание...");
    EXPECT_EQ(label(s, s.id(3)), "Ожидание...");

    // Changing the percent does not touch the label by itself. The ticks fall 1000 ms apart, so
    // the old text has to stand for 999 ms and change on the next one.
    s.ctx().list.front().progress.percent = 33;
    s.app.advance(999);
    EXPECT_EQ(label(s, s.id(2)), "Загрузка (0%)");
    s.app.advance(1);
    EXPECT_EQ(label(s, s.id(2)), "Загрузка (33%)");
}

TEST_P(StoreOnEveryProfile, RebuildsWithinASecondOfALibraryChange) {
    LibraryScreens s(GetParam());
    s.episode(1).now_downloading = true;
    s.episode(2).now_downloading = true;
    s.queue({s.id(1), s.id(2)});
    s.openStore();
    // The clock now stands 1100 ms after the build, so the flag raised below is first seen by the
    // tick at 2000 ms.
    s.app.advance(600); // past the first tick

    // The head has finished: the library raises the flag, the queue moves on.
    s.episode(1).now_downloading = false;
    s.episode(1).is_downloaded = true;
    s.ctx().list.erase(s.ctx().list.begin());
    s.ctx().needUpdatePage = true;
    // Opening the catalogue may have logged this line already, so the rebuild is measured as a
    // difference.
    const auto presses = s.app.countLines("pressed: store");
    // Runs from 1100 to 2600 ms: the tick at 2000 rebuilds and the strips fill at 2500. The new
    // screen's own first tick is still to come, which is why the percent is checked only after
    // another second.
    s.app.advance(1000 + PageStore::kFillDelayMs);
    EXPECT_EQ(s.app.countLines("pressed: store"), presses + 1) << "rebuilt once, as by a tap";
    EXPECT_FALSE(s.ctx().needUpdatePage);
    EXPECT_FALSE(s.onScreen(s.id(1))) << "the finished episode has left the catalogue";
    s.app.advance(1000);
    EXPECT_EQ(label(s, s.id(2)), "Загрузка (0%)") << "the next one shows its percent";
}

TEST_P(StoreOnEveryProfile, AnEmptyOrWhollyDownloadedLibraryGivesEmptyStrips) {
    for (bool empty : {true, false}) {
        LibraryScreens s(GetParam());
        if (empty) s.library().clear();
        // Has nothing to visit when the library was cleared, so one body serves both the empty and
        // the wholly downloaded case.
        for (auto& record : s.library()) record.is_downloaded = true;
        s.openStore();
        for (const auto& strip : s.store().strips()) {
            const auto& content = strip->view()->content();
            ASSERT_EQ(content.numChildren(), 2u) << "the tile group and the label group";
            EXPECT_EQ(static_cast<platform::Group&>(*content.child(0)).numChildren(), 0u);
            EXPECT_EQ(strip->labels().size(), 0u);
        }
        EXPECT_TRUE(s.onScreen("update")) << "the rest of the screen is there";
    }
}

TEST_P(StoreOnEveryProfile, TheBackAndUpdateButtonsSlideIn) {
    LibraryScreens s(GetParam());
    s.openStore();
    // Brings the clock to 700 ms after the build, by which time the slides must have ended;
    // openStore() has already used up the fill delay.
    s.app.advance(700 - PageStore::kFillDelayMs);
    const double h = s.contentHeight();
    auto back = s.onScreen("back_button-m");
    auto plate = s.onScreen("update_fon");
    auto button = s.onScreen("update");
    EXPECT_DOUBLE_EQ(back->x(), 0);
    const auto& plateEntry = *s.ctx().elements.store_page.find("update_fon");
    if (s.ctx().profile.isTablet()) {
        EXPECT_DOUBLE_EQ(plate->y(), h);
        // On the tablet the plate comes to rest at the content height and the button sits above
        // it: with a plate 120 high, 50 units higher.
        EXPECT_DOUBLE_EQ(button->y(), h - plate->height() / 2.4);
    } else {
        EXPECT_DOUBLE_EQ(plate->x(), 0);
        // On the phones the plate comes to rest at x = 0 and the button is placed along its width,
        // at 100 for a plate 240 wide. Its height is reckoned from the plate's entry in the
        // element table.
        EXPECT_DOUBLE_EQ(button->x(), plate->width() / 2.4);
        EXPECT_DOUBLE_EQ(button->y(), plateEntry.y + plate->height() / 2.5);
    }
    ASSERT_TRUE(s.app.tap("back_button-m"));
    s.app.advance(500);
    EXPECT_TRUE(s.ctx().isMain) << "home after the slide";
}

TEST(StoreTablet, AnyMoveOnAThumbnailScrollsTheStripAndOnlyALiftOpensTheCard) {
    LibraryScreens s(kTablet);
    for (int i = 1; i <= 4; ++i) { // enough tiles for the upper strip to run past its window
        // A copy keeps the thumbnail name, so its picture file exists and it gets a tile; only the
        // id must differ for lookups to tell them apart. Positions 7 to 10 add two tiles to each
        // strip.
        EpisodeRecord extra = s.episode(1);
        extra.id = "extra" + std::to_string(i);
        s.library().push_back(extra);
    }
    s.openStore();
    auto& stage = s.app.backend().stage();
    // Looked up afresh at each call because a scroll moves the tiles; a point taken before the
    // drag would miss the third thumbnail after it.
    const auto centre = [&](const std::string& name) { return *s.app.backend().centreOf(name); };
    auto view = s.store().strips()[0]->view();

    platform::Point p = centre(s.id(1));
    stage.dispatchTouch(platform::TouchPhase::Began, p);
    stage.dispatchTouch(platform::TouchPhase::Moved, {p.x - 1, p.y});
    stage.dispatchTouch(platform::TouchPhase::Moved, {p.x - 40, p.y});
    stage.dispatchTouch(platform::TouchPhase::Ended, {p.x - 40, p.y});
    // The finger travels 40 units to the left. Asking for more than 30 of them leaves open how
    // much is lost before the strip takes over the touch.
    EXPECT_LT(view->scrollPosition().x, -30) << "the strip scrolled with the finger";
    EXPECT_FALSE(s.ctx().current_id) << "a drag opens nothing";

    p = centre(s.id(3));
    stage.dispatchTouch(platform::TouchPhase::Began, p);
    stage.dispatchTouch(platform::TouchPhase::Ended, p);
    EXPECT_EQ(s.ctx().current_id, s.id(3));
}

TEST_P(StoreOnPhones, AMoveOfTwoUnitsOpensTheCardAtOnceAndAWiderOneScrolls) {
    struct Case {
        double dx;
        bool opens;
    };
    // Each case needs its own fixture, since an opened card replaces the catalogue and leaves
    // current_id set. The pair 2 and 2.5 marks the edge of the rule, which takes 2 itself as a
    // tap.
    for (const Case c : {Case{0, true}, Case{2, true}, Case{-2, true}, Case{2.5, false}, Case{-30, false}}) {
        LibraryScreens s(GetParam());
        s.openStore();
        auto& stage = s.app.backend().stage();
        const platform::Point p = *s.app.backend().centreOf(s.id(1));
        stage.dispatchTouch(platform::TouchPhase::Began, p);
        // The 5 units downwards are in every case, even the one with dx 0 that opens the card, so
        // only the sideways distance counts.
        stage.dispatchTouch(platform::TouchPhase::Moved, {p.x + c.dx, p.y + 5});
        EXPECT_EQ(s.ctx().current_id.has_value(), c.opens) << "before the lift, dx " << c.dx;
        // Counts all console lines, not only presses, and is taken after the move has opened the
        // card. Any reaction to the lift would then show as a new line.
        const auto presses = s.app.consoleLines().size();
        stage.dispatchTouch(platform::TouchPhase::Ended, {p.x + c.dx, p.y + 5});
        if (c.opens) {
            EXPECT_EQ(s.ctx().current_id, s.id(1));
            EXPECT_EQ(s.app.consoleLines().size(), presses) << "the lift lands nowhere on the card";
        } else {
            EXPECT_FALSE(s.ctx().current_id) << "dx " << c.dx;
        }
    }
}

TEST_P(StoreOnEveryProfile, TheTickLightsTheBoardLampsAndOnTheTabletTheLampMonitorAndFigure) {
    struct Case {
        int tick;
        const char* lit; // the one lamp or monitor lit in the tick's second
    };
    const Case cases[] = {{12, "tablo_lamp1"}, {15, "tablo_lamp2"}, {19, "tablo_lamp3"}, {20, "lamp1"}, {22, "screen1"}};
    LibraryScreens s(GetParam());
    s.openStore();
    const bool tablet = s.ctx().profile.isTablet();
    // An absent element counts as unlit. The phones have neither lamp1 nor screen1, so the same
    // expectation works there without a lookup failing.
    const auto lit = [&](const char* name) { return s.onScreen(name) && s.onScreen(name)->alpha() > 0.5; };
    double now = PageStore::kFillDelayMs;
    for (const auto& c : cases) {
        // The clock starts at the fill delay, so the first step is 12000 ms and ends at 12500; the
        // next, to tick 15, is 3000. Half a second after the tick the lamp must still be lit.
        s.app.advance(c.tick * 1000.0 + 500 - now); // half a second after the tick
        now = c.tick * 1000.0 + 500;
        const bool tabletOnly = std::string(c.lit) == "lamp1" || std::string(c.lit) == "screen1";
        EXPECT_EQ(lit(c.lit), tablet || !tabletOnly) << c.tick;
    }
}

TEST(StoreTablet, TheFigureSwaysToMinusFortyAndBackOnTheSeventeenthTicks) {
    LibraryScreens s(kTablet);
    s.ctx().pos_rot = 40; // as the home screen may have left it
    s.openStore();
    // One draw for each seventeenth tick below: 1 lets the figure sway, 2 keeps it still, and the
    // last 1 is used after the rebuild.
    s.store().random().script({1, 2, 1});
    auto figure = s.onScreen("leiko1");
    // The 400 ms after tick 17 give the sway time to finish, so the exact end values can be
    // compared.
    s.app.advance(17 * 1000.0 + 400 - PageStore::kFillDelayMs);
    EXPECT_DOUBLE_EQ(s.ctx().pos_rot, -40);
    EXPECT_DOUBLE_EQ(figure->rotation(), -40);
    // The figure shifts sideways as it turns, by 1.3 units per degree: at -40 it stands at 106 -
    // 52 = 54, and at 0 it is back at 106.
    EXPECT_DOUBLE_EQ(figure->x(), 106 + 1.3 * -40);
    s.app.advance(17 * 1000.0);
    EXPECT_DOUBLE_EQ(s.ctx().pos_rot, -40) << "the draw said no";

    s.ctx().dispatcher->startStorePage(); // the angle outlives the screen
    // Nothing is subtracted here, because startStorePage() leaves the clock at the build. The new
    // screen counts its ticks from zero but takes the angle -40 from the context, so this sway
    // ends at 0.
    s.app.advance(17 * 1000.0 + 400);
    EXPECT_DOUBLE_EQ(s.ctx().pos_rot, 0);
    EXPECT_DOUBLE_EQ(s.onScreen("leiko1")->x(), 106);
}

TEST_P(StoreOnEveryProfile, TickTwelveHundredAndOneRestartsTheTickAndTheIdleFigures) {
    LibraryScreens s(GetParam());
    s.episode(1).now_downloading = true;
    s.queue({s.id(1)});
    s.openStore();
    const auto starts = s.app.countLines("[Viruses] старт");
    // Ends one millisecond before tick 1201, so the single millisecond that follows shows the
    // restart belongs to that tick and no earlier one.
    s.app.advance(1201 * 1000.0 - PageStore::kFillDelayMs - 1);
    EXPECT_EQ(s.app.countLines("[Viruses] старт"), starts);
    s.app.advance(1);
    EXPECT_EQ(s.app.countLines("[Viruses] старт"), starts + 1);
    EXPECT_TRUE(s.virus().isRunning());

    s.ctx().list.front().progress.percent = 71;
    s.app.advance(1000);
    EXPECT_EQ(label(s, s.id(1)), "Загрузка (71%)") << "the new tick goes on";
    // The new count lights tablo_lamp1 at its own twelfth tick, not at the old 1212. (The
    // flash of tick 1200 lost its end to the reset, so the lamp is put out by hand first.)
    s.onScreen("tablo_lamp1")->setAlpha(0.01);
    // Reaches 11.5 s of the new count, which is 1212.5 s after the first build. Had the count run
    // on, tick 1212, a multiple of 12, would have lit the lamp by now.
    s.app.advance(10 * 1000.0 + 500);
    EXPECT_LT(s.onScreen("tablo_lamp1")->alpha(), 0.5);
    // Passes the twelfth tick of the new count, and the lamp lights.
    s.app.advance(1000);
    EXPECT_GT(s.onScreen("tablo_lamp1")->alpha(), 0.5);
}

} // namespace
} // namespace lumetta::testing

namespace lumetta::testing {
namespace {

// The tiles of a strip and how many of them hold their pixels.
std::size_t loadedTiles(LibraryScreens& s, std::size_t* tiles = nullptr) {
    // Goes through the tile group at child 0 of each strip, where an episode has two images, its
    // thumbnail and its mark. The total is written only when the caller passes a pointer for it.
    std::size_t loaded = 0, count = 0;
    for (const auto& strip : s.store().strips())
        for (const auto& tile : static_cast<platform::Group&>(*strip->view()->content().child(0)).children())
            if (auto image = std::dynamic_pointer_cast<platform::Image>(tile)) {
                ++count;
                loaded += image->isLoaded() ? 1 : 0;
            }
    if (tiles) *tiles = count;
    return loaded;
}

TEST(StoreTablet, AThousandsOfEpisodesCatalogueHoldsOnlyTheTilesNearItsWindow) {
    LibraryScreens s(kTablet);
    const std::string thumbnail = s.episode(1).thumbnail;
    for (int i = 0; i < 2000; ++i) {
        EpisodeRecord r = s.episode(1);
        r.id = "many_" + std::to_string(i);
        r.thumbnail = r.id + ".ru.thumbnail.png";
        r.is_new = i % 2 == 0;
        // Every record needs a file of its own name, as a missing thumbnail gets no tile. The copy
        // throws if its target exists, so the generated ids must stay unique.
        std::filesystem::copy_file(std::filesystem::path(s.app.documentsDir()) / thumbnail,
                                   std::filesystem::path(s.app.documentsDir()) / r.thumbnail);
        s.library().push_back(r);
    }
    s.openStore();
    s.app.advance(100);
    std::size_t tiles = 0;
    const std::size_t first = loadedTiles(s, &tiles);
    // The 6 episodes of the fixture and 2000 new ones, with two images each, make 4012.
    EXPECT_EQ(tiles, 2 * 2006u) << "every tile is there, thumbnail and mark, laid out from its header";
    EXPECT_GT(first, 0u);
    EXPECT_LT(first, 120u) << "only the tiles on screen and near it hold their pixels";
    // The shared pointer keeps the image object alive after the catalogue is gone, so it can still
    // be asked at the end whether it let go of its pixels.
    const auto tile = std::dynamic_pointer_cast<platform::Image>(s.onScreen("many_1999"));
    ASSERT_TRUE(tile);
    EXPECT_FALSE(tile->isLoaded());
    // The renderer makes textures only of what reaches the screen.
    EXPECT_LT(s.app.backend().render().cachedTextureCount(), 80u);

    // Scrolled to the far end, the far tiles come in and the first ones go.
    for (const auto& strip : s.store().strips()) strip->view()->scrollTo({-1e9, 0});
    // The far-off scroll target must stop at the end of each strip for this to hold: many_1999 is
    // at position 2006, the last tile of the lower strip.
    s.app.advance(500);
    EXPECT_TRUE(tile->isLoaded());
    const auto firstTile = std::dynamic_pointer_cast<platform::Image>(s.onScreen(s.id(1)));
    ASSERT_TRUE(firstTile);
    EXPECT_FALSE(firstTile->isLoaded());
    EXPECT_LT(loadedTiles(s), 120u);
    EXPECT_TRUE(s.app.tap("many_1999")) << "a tile opens its episode wherever the strip stands";
    s.app.advance(100);
    EXPECT_EQ(s.ctx().current_id, "many_1999");

    // Left for another screen, the catalogue holds no pixels at all.
    EXPECT_FALSE(tile->isLoaded());
    EXPECT_FALSE(firstTile->isLoaded());
}

} // namespace
} // namespace lumetta::testing
