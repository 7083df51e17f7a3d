// My cartoons on the tablet and the phones: where the rows put the downloaded episodes and their
// hearts, the prompt of an empty screen, the rebuild after a library change, the touch rules, and
// the favourite button's question and swap.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "library/Library.h"
#include "screens/PageCartoons.h"
#include "shell/Buttons.h"
#include "platform/Image.h"
#include "screens/ScreensContext.h"
#include "shell/Screen.h"

namespace lumetta::testing {
namespace {

struct Profile3 {
    int screenLong, screenShort;
};
const Profile3 kTabletScreen{1280, 800};
const Profile3 kPhoneScreen{854, 480};

// Starts the app on one screen size, past the splash, and stays at the home screen. A test first
// arranges the library with download() and then calls open(), because the rows are filled from the
// records as they stand at that time.
class Cartoons {
public:
    explicit Cartoons(Profile3 p = kTabletScreen) : app({.screenLong = p.screenLong, .screenShort = p.screenShort}) {
        app.start();
        app.advance(1000);
    }

    ScreensContext& ctx() { return app.ctx(); }
    std::vector<EpisodeRecord>& library() { return *ctx().mediaStash; }
    // Marks the records at these library positions (from 1) downloaded, the favourites too, and saves.
    void download(std::initializer_list<int> positions, std::initializer_list<int> favourites = {}) {
        // Positions count from 1 and the vector from 0. Favourites may later be sorted to the
        // front, so a test reads library() again after this call and does not rely on the old
        // positions.
        for (int p : positions) library()[p - 1].is_downloaded = true;
        // This sets the favourite mark alone; an episode that is to appear in a row must be in the
        // first list as well.
        for (int p : favourites) library()[p - 1].is_favourite = true;
        ctx().library->save_settings();
    }
    // Opens the screen as the home screen's area does and lets the rows fill.
    void open() {
        ctx().dispatcher->rebuild("cartoons");
        // The rows are filled only after the delay; the extra 20 ms let the frame that does it go
        // by.
        app.advance(PageCartoons::kFillDelayMs + 20);
    }
    PageCartoons& page() { return *ctx().pageCartoons; }
    platform::DisplayObjectPtr obj(const std::string& name) { return Screen::getObject(page().group(), name); }
    // The pictures and marks of a row in order.
    const platform::Group& rowContent(std::size_t row) {
        const auto& content = page().rows().at(row)->content();
        // A filled row holds one group, in which picture and heart alternate: episode k has its
        // picture at 2k and its heart at 2k + 1. An empty row has no such group, so this must not
        // be called for one.
        return static_cast<const platform::Group&>(*content.child(0));
    }

    AppHarness app;
};

TEST(PageCartoons, TheTabletPutsOddPositionsInTheFirstRowAndEvenOnesInTheSecond) {
    Cartoons c;
    c.download({1, 2, 3}, {3});
    c.open();
    ASSERT_EQ(c.page().rows().size(), 2u);
    const auto& row1 = c.rowContent(0);
    const auto& row2 = c.rowContent(1);
    // Positions 1 and 3 go here, each with a picture and a heart, which makes four children.
    // Position 2 alone gives the other row two.
    ASSERT_EQ(row1.numChildren(), 4u);
    ASSERT_EQ(row2.numChildren(), 2u);
    // Favourites sort first: the third downloaded is now at position 1.
    const auto& lib = c.library();
    const double w = row1.child(0)->width();
    EXPECT_EQ(row1.child(0)->name(), lib[0].id);
    EXPECT_EQ(row1.child(1)->name(), lib[0].id + "#1");
    EXPECT_EQ(row1.child(2)->name(), lib[2].id);
    EXPECT_EQ(row2.child(0)->name(), lib[1].id);
    EXPECT_DOUBLE_EQ(row1.child(0)->x(), 2);
    // Pictures start at 2 and follow each other at 1.1 widths, so with a width of 200 the second
    // would stand at 222.
    EXPECT_DOUBLE_EQ(row1.child(2)->x(), 2 + 1.1 * w);
    EXPECT_DOUBLE_EQ(row2.child(0)->x(), 2);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(row1.child(i)->y(), 0);
    EXPECT_DOUBLE_EQ(row1.child(0)->xScale(), 1);
    EXPECT_DOUBLE_EQ(row1.child(1)->alpha(), 1) << "the favourite's heart";
    // An episode that is no favourite has its heart too, only invisible, which keeps the picture
    // and heart pairs regular.
    EXPECT_DOUBLE_EQ(row1.child(3)->alpha(), 0);

    const auto& rows = c.page().rows();
    // Indices count from 0: the background is 0, the ribbon pieces are 1 to 4, and the rows follow
    // as 5 and 6.
    EXPECT_EQ(c.page().group()->indexOf(*rows[0]), 5u) << "above the background and the four ribbon pieces";
    EXPECT_EQ(c.page().group()->indexOf(*rows[1]), 6u);
    EXPECT_DOUBLE_EQ(rows[0]->x(), 60);
    EXPECT_DOUBLE_EQ(rows[1]->y(), 440);
}

TEST(PageCartoons, APhoneShowsOneRowOfPicturesScaledThatTouch) {
    for (const Profile3 p : {Profile3{854, 480}, Profile3{800, 480}}) {
        SCOPED_TRACE(p.screenLong);
        Cartoons c(p);
        c.download({1, 2, 3});
        c.open();
        ASSERT_EQ(c.page().rows().size(), 1u);
        const auto& row = c.rowContent(0);
        ASSERT_EQ(row.numChildren(), 6u);
        // This is the width before scaling, which is why the step below multiplies it by 1.4
        // itself.
        const double w = row.child(0)->width();
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(row.child(2 * k)->name(), c.library()[k].id);
            // The step equals the scaled width, so no gap is left. With a width of 200 the third
            // picture would stand at 2 + 280 * 2 = 562.
            EXPECT_DOUBLE_EQ(row.child(2 * k)->x(), 2 + 1.4 * w * static_cast<double>(k));
            EXPECT_DOUBLE_EQ(row.child(2 * k)->xScale(), 1.4);
            EXPECT_DOUBLE_EQ(row.child(2 * k + 1)->yScale(), 1.4);
        }
        EXPECT_EQ(c.page().group()->indexOf(*c.page().rows()[0]), 2u) << "above the background and the ribbon";
        // The row's window leaves 200 of the screen's long side free: 654 on the wider phone and
        // 600 on the other.
        EXPECT_DOUBLE_EQ(c.page().rows()[0]->width(), p.screenLong - 200);
    }
}

TEST(PageCartoons, AFavouritesHeartLiesExactlyOverItsPicturesCorner) {
    for (const Profile3 p : {kTabletScreen, kPhoneScreen}) {
        Cartoons c(p);
        c.download({1, 2}, {2});
        c.open();
        const auto& lib = c.library();
        // The favourite was second in the library and is first after sorting, so index 0 is the
        // one with the visible heart.
        auto picture = c.app.find(lib[0].id);
        auto heart = c.app.find(lib[0].id + "#1");
        ASSERT_TRUE(picture && heart);
        EXPECT_DOUBLE_EQ(heart->alpha(), 1);
        // World bounds take in position and scale, so this also holds for the phone's pictures
        // scaled by 1.4. Only the upper left corners are compared.
        const auto a = picture->worldBounds();
        const auto b = heart->worldBounds();
        EXPECT_DOUBLE_EQ(a.xMin, b.xMin);
        EXPECT_DOUBLE_EQ(a.yMin, b.yMin);
    }
}

TEST(PageCartoons, AStoredPictureNameThatIsNoPlainFileNameLeavesItsEpisodeOut) {
    Cartoons c;
    c.download({1, 2});
    // A real picture outside the documents directory, which the stored name points at.
    const std::string leaf = "outside-" + std::to_string(::getpid()) + ".png";
    // The bytes of a genuine thumbnail are copied there, so the episode can be left out only
    // because of its stored name and not because the file is absent or unreadable.
    std::ofstream(c.app.documentsDir() + "/../" + leaf, std::ios::binary) << *c.app.readStoredFile(c.library()[0].thumbnail);
    c.library()[0].thumbnail = "../" + leaf;
    c.open();
    EXPECT_FALSE(c.app.find(c.library()[0].id));
    // One refused name must not cost the other episodes their place.
    EXPECT_TRUE(c.app.find(c.library()[1].id));
    std::remove((c.app.documentsDir() + "/../" + leaf).c_str());
}

TEST(PageCartoons, WithoutDownloadsThePromptFadesInAndLeadsToTheCatalogue) {
    Cartoons c;
    c.ctx().dispatcher->rebuild("cartoons");
    c.app.advance(PageCartoons::kFillDelayMs + 20);
    auto dimmer = c.obj("go_to_store_rect");
    auto prompt = c.obj("store");
    ASSERT_TRUE(dimmer && prompt);
    // The row itself exists, but nothing has been put into its content.
    EXPECT_EQ(c.page().rows()[0]->content().numChildren(), 0u);
    c.app.advance(200);
    EXPECT_NEAR(dimmer->alpha(), 0.6, 1e-9);
    // The two fades run one after the other: the dimmer has reached its 0.6 while the prompt has
    // hardly begun.
    EXPECT_LT(prompt->alpha(), 0.2);
    c.app.advance(200);
    EXPECT_DOUBLE_EQ(prompt->alpha(), 1);
    EXPECT_TRUE(c.app.tap("store"));
    EXPECT_TRUE(c.app.containsLine("pressed: store"));
}

TEST(PageCartoons, AnEmptyLibraryShowsNeitherRowsNorPrompt) {
    Cartoons c;
    // No records at all is a different case from records of which none is downloaded, and only the
    // latter brings the prompt.
    c.library().clear();
    c.open();
    EXPECT_FALSE(c.obj("go_to_store_rect"));
    EXPECT_FALSE(c.obj("store"));
    // The location is set even though there is nothing to show.
    EXPECT_EQ(c.ctx().location, "back_button-m");
}

TEST(PageCartoons, ADownloadThatFinishesShowsWithinASecondWithTheClick) {
    Cartoons c;
    c.download({1});
    c.open();
    const std::string newcomer = c.library()[1].id;
    EXPECT_FALSE(c.app.find(newcomer));
    // Channel 1 is counted beforehand, because opening the screen may already have played on it.
    const auto clicks = c.app.backend().audio().callsOn(1).size();

    c.library()[1].is_downloaded = true; // as the queue ends a download
    // Setting the flag is enough: the page's tick, once a second, finds it, clears it and rebuilds
    // the screen.
    c.ctx().needUpdatePage = true;
    c.app.advance(1000);
    // The first of the two lines comes from open(), the second from the rebuild.
    EXPECT_EQ(c.app.countLines("pressed: cartoons"), 2u);
    EXPECT_FALSE(c.ctx().needUpdatePage);
    EXPECT_GT(c.app.backend().audio().callsOn(1).size(), clicks);
    // The rebuilt rows wait for the same fill delay as new ones.
    c.app.advance(PageCartoons::kFillDelayMs + 20);
    EXPECT_TRUE(c.app.find(newcomer));
}

TEST(PageCartoons, TouchesOnAPictureOpenTheCardOrScrollTheRow) {
    struct Case {
        Profile3 profile;
        double move;
        bool opens; // before the finger lifts
    };
    // A phone opens the card at once when the finger moves by 2, and leaves a move of 3 to the
    // row. On the tablet even a move of 1 goes to the row.
    for (const Case k : {Case{kPhoneScreen, 2, true}, Case{kPhoneScreen, 3, false}, Case{kTabletScreen, 1, false}}) {
        SCOPED_TRACE(std::to_string(k.profile.screenLong) + " moved " + std::to_string(k.move));
        Cartoons c(k.profile);
        c.download({1, 2, 3, 4, 5});
        c.open();
        const std::string id = c.library()[0].id;
        auto picture = c.app.find(id);
        ASSERT_TRUE(picture);
        const auto b = picture->worldBounds();
        const platform::Point at{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
        auto& stage = c.app.backend().stage();
        stage.dispatchTouch(platform::TouchPhase::Began, at, 1);
        stage.dispatchTouch(platform::TouchPhase::Moved, {at.x + k.move, at.y}, 1);
        c.app.advance(20);
        // The id is set when a card opens, so its presence tells whether the small move was taken
        // as a tap.
        EXPECT_EQ(c.ctx().current_id.has_value(), k.opens);
        if (!k.opens) {
            // Converted to the base pointer so that it can be compared with what the stage returns
            // as the focus of touch 1.
            const platform::DisplayObjectPtr row = c.page().rows()[0];
            EXPECT_EQ(stage.focus(1), row) << "the row took the touch";
        }
        // The drag goes on for 80 before the finger lifts, which is far too much for the release
        // to count as a tap.
        stage.dispatchTouch(platform::TouchPhase::Moved, {at.x - 80, at.y}, 1);
        stage.dispatchTouch(platform::TouchPhase::Ended, {at.x - 80, at.y}, 1);
        c.app.advance(20);
        if (!k.opens) {
            EXPECT_FALSE(c.ctx().current_id) << "a drag is no tap";
        }
    }
}

TEST(PageCartoons, OnAPhoneTheFingerThatOpenedTheCardPressesNothingThereWhenLifted) {
    Cartoons c(kPhoneScreen);
    c.download({1});
    c.open();
    const auto b = c.app.find(c.library()[0].id)->worldBounds();
    const platform::Point at{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    auto& stage = c.app.backend().stage();
    stage.dispatchTouch(platform::TouchPhase::Began, at, 1);
    // A move of 1 is within the phone's limit, so the card opens with the finger still down.
    stage.dispatchTouch(platform::TouchPhase::Moved, {at.x + 1, at.y}, 1);
    ASSERT_TRUE(c.ctx().current_id) << "the card is open";

    // A button of the card right under the finger.
    std::vector<platform::TouchPhase> seen;
    auto button = c.ctx().platform.display.newRect(200, 200);
    button->setPosition(at.x, at.y);
    // Returning true claims the touch, and each phase that arrives is noted.
    button->setTouchListener([&](const platform::TouchEvent& e) {
        seen.push_back(e.phase);
        return true;
    });
    c.ctx().rootGroup->insert(button);
    // Still touch 1, which began on the old screen, so the rest of it must not reach the button.
    stage.dispatchTouch(platform::TouchPhase::Moved, {at.x + 1, at.y + 1}, 1);
    stage.dispatchTouch(platform::TouchPhase::Ended, {at.x + 1, at.y + 1}, 1);
    EXPECT_TRUE(seen.empty());
    // A different touch id stands for a finger put down afresh; its beginning and its end are the
    // two phases counted.
    stage.dispatchTouch(platform::TouchPhase::Began, at, 2);
    stage.dispatchTouch(platform::TouchPhase::Ended, at, 2);
    EXPECT_EQ(seen.size(), 2u) << "a new touch reaches it";
}

TEST(PageCartoons, ATapOnTheHeartOpensThePicturesCard) {
    Cartoons c;
    c.download({1}, {1});
    c.open();
    const std::string id = c.library()[0].id;
    const auto b = c.app.find(id + "#1")->worldBounds();
    // The heart lies over the picture and gets the touch first, yet the id that is opened must be
    // the episode's, without the "#1" of the heart's name.
    c.app.tapAt(b.xMin + 10, b.yMin + 10);
    c.app.advance(20);
    EXPECT_EQ(c.ctx().current_id, id);
}

TEST(PageCartoons, TheTickBlinksTheLampEveryTwentySecondsAndRenewsItselfAfterTwentyMinutesWithoutARebuild) {
    Cartoons c;
    c.download({1});
    c.open();
    auto lamp = c.obj("lamp1");
    ASSERT_TRUE(lamp);
    const double dim = lamp->alpha();
    // open() has already used up the fill delay and 20 ms, so subtracting them brings the clock to
    // 20500 ms after the rebuild, half a second past tick 20.
    c.app.advance(20000 - PageCartoons::kFillDelayMs - 20 + 500);
    EXPECT_GT(lamp->alpha(), dim) << "lit at tick 20";

    // Counted before the long wait, so that earlier starts of the idle animation do not matter.
    const auto starts = c.app.countLines("[Viruses] старт");
    auto row = c.page().rows()[0];
    // The clock goes from 20500 to 1201500 ms, half a second past tick 1201.
    c.app.advance(1201500 - 20500);
    EXPECT_EQ(c.app.countLines("[Viruses] старт"), starts + 1) << "the idle animation starts anew at tick 1201";
    EXPECT_EQ(c.app.countLines("pressed: cartoons"), 1u) << "no rebuild";
    // The same row object is still on the screen, so the tick was renewed without building the
    // page again.
    EXPECT_FALSE(row->isRemoved());
    c.ctx().needUpdatePage = true;
    c.app.advance(1000);
    EXPECT_EQ(c.app.countLines("pressed: cartoons"), 2u) << "the renewed tick still watches the library";
}

// The favourite button as the card shows it once it has come in.
platform::DisplayObjectPtr putFavouriteButton(Cartoons& c, const std::string& id, bool on) {
    const ElementDescriptor* d = c.ctx().elements.info_page.find(on ? "favourite_on" : "favourite_off");
    auto button = c.ctx().screen->create(d);
    // The name carries the state and the id; the states are the two-letter "on" and "of", the
    // latter with one f, although the table's key is "favourite_off".
    button->setName(std::string(on ? "favourite_on-" : "favourite_of-") + id);
    // The table holds the place from which a button starts to come in, so the end of that movement
    // is set by hand: full alpha when on, y = 0 on the tablet and x = 0 on a phone when off.
    if (on) button->setAlpha(1);
    else if (c.ctx().profile.isTablet()) button->setPosition(button->x(), 0); // dropped in from above
    else button->setPosition(0, button->y());                                // slid in from the left
    c.ctx().rootGroup->insert(button);
    return button;
}

TEST(PageCartoons, MarkingAFavouriteAsksThenSwapsTheButtonCountsAndSaves) {
    for (const Profile3 p : {kTabletScreen, kPhoneScreen}) {
        SCOPED_TRACE(p.screenLong);
        Cartoons c(p);
        c.download({1});
        const std::string id = c.library()[0].id;
        c.ctx().dispatcher->rebuild(id);
        auto button = putFavouriteButton(c, id, false);

        c.app.tap("favourite_of-" + id);
        ASSERT_TRUE(c.app.openAlert());
        EXPECT_EQ(c.app.openAlert()->title(), "Избранное");
        EXPECT_EQ(c.app.openAlert()->message(), "Добавить этот мультфильм в избранное?");
        // Answer 2 is Cancel and answer 1 is OK. After Cancel the mark and the button must be as
        // before, even a second later.
        c.app.answerAlert(2);
        c.app.advance(1000);
        EXPECT_TRUE(c.app.containsLine("нажата Cancel"));
        EXPECT_FALSE(c.ctx().findEpisode(id)->is_favourite);
        EXPECT_FALSE(button->isRemoved());

        c.app.tap("favourite_of-" + id);
        c.app.answerAlert(1);
        // Half of the 300 ms slide, so the button should be midway between 0 and its starting
        // place in the table. The tolerance of 10 allows for the frame steps.
        c.app.advance(150);
        EXPECT_TRUE(c.app.containsLine("нажата OK"));
        EXPECT_FALSE(button->isRemoved()) << "it slides away first";
        const ElementDescriptor* off = c.ctx().elements.info_page.find("favourite_off");
        if (c.ctx().profile.isTablet()) {
            EXPECT_NEAR(button->y(), off->y / 2, 10) << "back up where it dropped from";
        } else {
            EXPECT_NEAR(button->x(), off->x / 2, 10) << "back out to the left edge";
        }
        // 150 + 170 = 320 ms, just past the end of the slide, when the old button is replaced.
        c.app.advance(170);
        EXPECT_TRUE(button->isRemoved());
        auto swapped = Screen::getObject(c.ctx().rootGroup, "favourite_on-" + id);
        ASSERT_TRUE(swapped);
        EXPECT_TRUE(c.ctx().findEpisode(id)->is_favourite);
        // Read from the stored file and not from memory, which shows that the change was saved
        // without any further action.
        EXPECT_NE(c.app.readStoredFile("lumetta.settings")->find("\"is_favourite\":true"), std::string::npos);
        EXPECT_NE(c.app.readStoredFile("analytics.dat")->find("Любимый: " + id), std::string::npos);
        // The new button fades in, and 520 ms are enough for it to reach full alpha.
        c.app.advance(520);
        EXPECT_DOUBLE_EQ(swapped->alpha(), 1);
    }
}

TEST(PageCartoons, UnmarkingAFavouriteSwapsBackWithoutAnEventAlongTheCardsAxis) {
    for (const Profile3 p : {kTabletScreen, kPhoneScreen}) {
        SCOPED_TRACE(p.screenLong);
        Cartoons c(p);
        c.download({1}, {1});
        const std::string id = c.library()[0].id;
        c.ctx().dispatcher->rebuild(id);
        putFavouriteButton(c, id, true);

        c.app.tap("favourite_on-" + id);
        ASSERT_TRUE(c.app.openAlert());
        EXPECT_EQ(c.app.openAlert()->message(), "Убрать этот мультфильм из избранного?");
        c.app.answerAlert(1);
        // The same 320 ms as for marking: by then the old button has gone and its successor is in
        // the group.
        c.app.advance(320);
        auto swapped = Screen::getObject(c.ctx().rootGroup, "favourite_of-" + id);
        ASSERT_TRUE(swapped);
        EXPECT_FALSE(c.ctx().findEpisode(id)->is_favourite);
        c.app.advance(520);
        const ElementDescriptor* off = c.ctx().elements.info_page.find("favourite_off");
        if (c.ctx().profile.isTablet()) {
            // Only one coordinate moves on each kind of screen: y on the tablet and x on a phone.
            // The other must stay as the table gives it.
            EXPECT_DOUBLE_EQ(swapped->y(), 0);
            EXPECT_DOUBLE_EQ(swapped->x(), off->x);
        } else {
            EXPECT_DOUBLE_EQ(swapped->x(), 0) << "in from the left edge, where the card brings it";
            EXPECT_DOUBLE_EQ(swapped->y(), off->y);
        }
        EXPECT_TRUE(c.app.tap("favourite_of-" + id)) << "the new mark can be tapped again";
        // The question is answered with Cancel, so the tap proves that the button works without
        // changing the mark.
        c.app.answerAlert(2);
        const auto analytics = c.app.readStoredFile("analytics.dat");
        // The file may not exist at all, which is as good as a file without the event. The mark
        // set by download() bypasses the button and so writes none either.
        EXPECT_TRUE(!analytics || analytics->find("Любимый") == std::string::npos);
    }
}

TEST(PageCartoons, TheFavouriteButtonIgnoresAnUnknownIdOrState) {
    Cartoons c;
    auto button = c.ctx().platform.display.newRect(10, 10);
    // An unknown id with a good state, then an unknown and an empty state with a named episode,
    // and last an empty id. None of them may bring up the question.
    for (const auto& [state, id] : std::vector<std::pair<std::string, std::string>>{
             {"of", "no_such_episode"}, {"xx", "lost_lamp"}, {"", "lost_lamp"}, {"of", ""}}) {
        c.page().createFavourite(button, state, id);
        EXPECT_FALSE(c.app.openAlert()) << state << " " << id;
    }
    // Without a button there is nothing to swap, so a null one must be ignored as well, though
    // state and id are good.
    c.page().createFavourite(nullptr, "of", "lost_lamp");
    EXPECT_FALSE(c.app.openAlert());
}

TEST(PageCartoons, ALongRowHoldsOnlyThePicturesNearItsWindow) {
    Cartoons c(kPhoneScreen);
    // A copy and not a reference, because push_back below may move the records to new memory.
    const std::string thumbnail = c.library()[0].thumbnail;
    for (int i = 0; i < 1000; ++i) {
        // The first record is the pattern and stays undownloaded itself, so the row gets exactly
        // the 1000 copies.
        EpisodeRecord r = c.library()[0];
        r.id = "kept_" + std::to_string(i);
        r.thumbnail = r.id + ".ru.thumbnail.png";
        r.is_downloaded = true;
        // Every copy has a picture file of its own, so each picture in the row has something to
        // load.
        std::filesystem::copy_file(std::filesystem::path(c.app.documentsDir()) / thumbnail,
                                   std::filesystem::path(c.app.documentsDir()) / r.thumbnail);
        c.library().push_back(r);
    }
    c.open();
    const auto loaded = [&] {
        std::size_t n = 0;
        // All images of the row are looked at, so a loaded heart counts too if it is an image.
        for (const auto& child : c.rowContent(0).children())
            if (auto image = std::dynamic_pointer_cast<platform::Image>(child)) n += image->isLoaded() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(c.rowContent(0).numChildren(), 2000u) << "a picture and a heart for each";
    EXPECT_GT(loaded(), 0u);
    // Fewer than 40 of 2000 children are loaded: memory follows the size of the window and not the
    // length of the library.
    EXPECT_LT(loaded(), 40u);
    const auto last = std::dynamic_pointer_cast<platform::Image>(c.obj("kept_999"));
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->isLoaded());
    // Far beyond the end on purpose: the row stops at its last picture, which then comes into the
    // window and is loaded.
    c.page().rows()[0]->scrollTo({-1e9, 0});
    c.app.advance(300);
    EXPECT_TRUE(last->isLoaded());
    // The bound holds after the scroll as well, so pictures that left the window have been let go.
    EXPECT_LT(loaded(), 40u);
    c.ctx().dispatcher->rebuild("back_button-m");
    c.app.advance(1000);
    ASSERT_TRUE(c.ctx().isMain);
    // The test still holds the last picture, so the object outlives its screen; what must be gone
    // is its loaded bitmap.
    EXPECT_FALSE(last->isLoaded()) << "the screen left, its pictures go";
}

} // namespace
} // namespace lumetta::testing
