// The episode card as a user sees it: its three faces, the stacking order and slides of each
// profile, the dots and the size line while the episode downloads, the rebuild after a change,
// the end of the new state and how it is written, the phones' description box, the pointers,
// and a card without its screenshot.
#include <optional>

#include "LibraryScreensFixture.h"
#include "platform/Rect.h"
#include "shell/LocalFs.h"

namespace lumetta::testing {
namespace {

// Builds the episode card against a set of device profiles and checks what is on the stage, where
// it stands, what reaches the console and what is stored. The usual path is to write the flags of
// a record in a LibraryScreens, open the card by id, then step a simulated clock with advance, so
// tick and slide times are checked to the millisecond. Expectations come partly from the profile's
// own layout entries and partly from literal coordinates per device. Records are addressed by
// position, counted from one, and that position can change when the library is re-ordered, so
// tests copy an id before opening the card.
class CardOnEveryProfile : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Profiles, CardOnEveryProfile, ::testing::ValuesIn(kProfiles), profileName);

// Kept apart because size_fon and description_box are expected on the phones but not in the
// tablet's stacking list, and because phones write the library differently when an episode stops
// being new.
class CardOnPhones : public ::testing::TestWithParam<ProfileCase> {};
INSTANTIATE_TEST_SUITE_P(Phones, CardOnPhones, ::testing::ValuesIn(kPhones), profileName);

const char* const kSizeText = "Размер: 158 Мб";

// Gives an empty string for a null block, a non-group, an empty group or a first child that is not
// text. An expected "" therefore proves something only when the same block was seen with text
// before, as the download test does.
std::string firstLine(const platform::DisplayObjectPtr& block) {
    auto* group = dynamic_cast<platform::Group*>(block.get());
    if (!group || group->numChildren() == 0) return {};
    auto* line = dynamic_cast<platform::Text*>(group->child(0).get());
    std::string text = line ? line->text() : std::string{};
    while (!text.empty() && text.back() == ' ') text.pop_back(); // wrapped lines end in their joining blank
    return text;
}

// The size line is a text block: found among the card's own children.
platform::DisplayObjectPtr child(LibraryScreens& s, const std::string& name) {
    for (const auto& c : s.card().group()->children())
        if (c->name() == name) return c;
    // Null is the answer for a missing name, so callers can use the result directly as a presence
    // check.
    return nullptr;
}

// Reads the three dots in order. A dot that is not on the screen gives -1, a value no expectation
// uses, so a missing dot fails the comparison instead of dereferencing null.
std::vector<double> dotAlphas(LibraryScreens& s) {
    std::vector<double> alphas;
    for (const char* name : {"dot-1", "dot-2", "dot-3"}) alphas.push_back(s.onScreen(name) ? s.onScreen(name)->alpha() : -1);
    return alphas;
}

TEST_P(CardOnEveryProfile, ShowsTheOneActionThatFitsTheEpisodesState) {
    struct Case {
        bool downloaded, downloading, favourite;
        std::vector<std::string> shown, absent;
        const char* back;
    };
    // One set of screens serves all four cases, so every opening must also clear the face before
    // it: dot-1 from the second case must be gone in the third.
    LibraryScreens s(GetParam());
    const std::string id = s.id(2);
    const Case cases[] = {
        {false, false, false, {"download"}, {"downloading", "dot-1", "watch", "delete"}, "back_button-s"},
        {false, true, false, {"downloading", "dot-1", "dot-2", "dot-3"}, {"download", "watch", "delete"}, "back_button-s"},
        {true, false, false, {"watch", "delete", "favourite_of-" + id}, {"download", "dot-1", "favourite_on-" + id},
         "back_button-c"},
        {true, false, true, {"watch", "delete", "favourite_on-" + id}, {"download", "favourite_of-" + id}, "back_button-c"},
    };
    for (const auto& c : cases) {
        auto& record = s.episode(2);
        record.is_downloaded = c.downloaded;
        record.now_downloading = c.downloading;
        record.is_favourite = c.favourite;
        // This marker is neither of the two back buttons the card can show, so a card that
        // overwrote the location with its own would be noticed.
        s.ctx().location = "back_button-m";
        s.openCard(id);
        // Labels a failure with the three flags as digits: "010" is the downloading case.
        const std::string what = std::to_string(c.downloaded) + std::to_string(c.downloading) + std::to_string(c.favourite);
        EXPECT_EQ(s.ctx().current_id, id) << what;
        EXPECT_EQ(s.ctx().location, "back_button-m") << "the card keeps the marker of the screen it came from";
        for (const auto& name : c.shown) EXPECT_TRUE(s.onScreen(name)) << name << " in " << what;
        for (const auto& name : c.absent) EXPECT_FALSE(s.onScreen(name)) << name << " in " << what;
        for (const char* always : {"screenshot", "social", "background"}) EXPECT_TRUE(s.onScreen(always)) << always;
        EXPECT_TRUE(s.onScreen(c.back)) << what;
        EXPECT_TRUE(child(s, "header_text")) << what;
    }
}

// The three lists differ, yet download has index 8 in each of them. On the phone without pointers
// it reaches that place by coming after the description box.
TEST_P(CardOnEveryProfile, StacksItsElementsWithTheActionNinth) {
    LibraryScreens s(GetParam());
    // One short line stays below the four that bring up the phones' scrolling hint, so the hint
    // cannot disturb the expected list.
    s.episode(1).text = "Коротко.";
    s.openCard(s.id(1));
    std::vector<std::string> expected;
    const std::string& device = s.ctx().profile.device;
    if (device == "1280x800") {
        expected = {"background", "back_button-s", "pointer1", "pointer2", "zaplatka_pointer", "knopka_pointer",
                    "knopka_pointer", "screenshot", "download", "size_text", "header_text", "description_text", "social", ""};
    } else if (device == "800x480") {
        expected = {"background", "back_button-s", "pointer1", "pointer2", "zaplatka_pointer", "knopka_pointer",
                    "screenshot", "size_fon", "download", "size_text", "header_text", "social", "description_box", ""};
    } else {
        expected = {"background", "back_button-s", "screenshot", "size_fon", "size_text", "header_text", "social",
                    "description_box", "download", ""};
    }
    EXPECT_EQ(s.stacking(s.card().group()), expected);
    if (s.ctx().profile.isTablet()) {
        // The tablet has two children named knopka_pointer, so the second one is reached by its
        // index, counted from zero, and not by name.
        EXPECT_DOUBLE_EQ(s.card().group()->child(6)->x(), 1098);
        EXPECT_DOUBLE_EQ(s.card().group()->child(6)->y(), 700);
    }
}

TEST_P(CardOnEveryProfile, ButtonsSlideInFromTheirLayoutPlaces) {
    LibraryScreens s(GetParam());
    const bool tablet = s.ctx().profile.isTablet();
    const double w = s.ctx().profile.contentWidth;
    const std::string id = s.id(1);
    s.episode(1).is_downloaded = true;
    s.openCard(id);
    EXPECT_DOUBLE_EQ(s.onScreen("watch")->x(), s.infoEntry("button_watch").x);
    // One millisecond short of the delay. The 801 ms that follow complete a full second, enough
    // for the delayed slide to finish as well.
    s.app.advance(199);
    EXPECT_DOUBLE_EQ(s.onScreen("social")->x(), s.infoEntry("social_button").x) << "the share button waits 200 ms";
    s.app.advance(801);
    EXPECT_DOUBLE_EQ(s.onScreen("watch")->x(), w);
    EXPECT_DOUBLE_EQ(s.onScreen("back_button-c")->x(), 0);
    for (const char* name : {"social", "delete"}) {
        // The tablet moves these buttons along y until they reach 0, the phones along x until they
        // reach the content width, so both the axis and the end value depend on the profile.
        const double slid = tablet ? s.onScreen(name)->y() : s.onScreen(name)->x();
        EXPECT_DOUBLE_EQ(slid, tablet ? 0 : w) << name;
    }
    auto off = s.onScreen("favourite_of-" + id);
    EXPECT_DOUBLE_EQ(tablet ? off->y() : off->x(), 0);

    s.episode(1).is_favourite = true;
    s.openCard(id);
    auto on = s.onScreen("favourite_on-" + id);
    // Read before the clock moves: the fade has to start from the layout's alpha, and it reaches 1
    // within the next 500 ms.
    EXPECT_DOUBLE_EQ(on->alpha(), s.infoEntry("favourite_on").alpha);
    s.app.advance(500);
    EXPECT_DOUBLE_EQ(on->alpha(), 1);

    s.episode(1).is_downloaded = false;
    s.episode(1).now_downloading = true;
    s.openCard(id);
    const auto& dot = s.infoEntry("dot");
    // The dots slide as a group. Their own x is relative to that parent and stays at the layout
    // value, dot-2 lying two intervals beyond dot.x, while the parent travels from 600 beyond the
    // content width to x_group.
    auto dots = s.onScreen("dot-1")->parent();
    EXPECT_DOUBLE_EQ(dots->x(), w + 600);
    for (int i = 1; i <= 3; ++i)
        EXPECT_DOUBLE_EQ(s.onScreen("dot-" + std::to_string(i))->x(), dot.x + dot.extraOr("interval", 0) * i);
    s.app.advance(800);
    EXPECT_DOUBLE_EQ(dots->x(), dot.extraOr("x_group", 0));
    EXPECT_DOUBLE_EQ(s.onScreen("downloading")->x(), w);
}

TEST_P(CardOnEveryProfile, WhileDownloadingTheDotsCountUpAndTheHeadsSizeLineShowsItsProgress) {
    for (bool head : {true, false}) {
        LibraryScreens s(GetParam());
        const std::string id = s.id(3);
        s.episode(3).now_downloading = true;
        // In the second round another episode heads the queue, and this card must keep its plain
        // size text although its own episode is downloading too.
        s.queue(head ? std::vector<std::string>{id} : std::vector<std::string>{s.id(1), id});
        s.openCard(id);
        // The block is fetched once and read after later ticks, so the card has to change its text
        // in place; a replacement block would leave this pointer showing the old line.
        auto size = child(s, "size_text");
        EXPECT_EQ(firstLine(size), kSizeText);
        EXPECT_EQ(dotAlphas(s), (std::vector<double>{0, 0, 0}));

        s.app.advance(1000);
        EXPECT_EQ(firstLine(size), head ? "" : kSizeText) << "empty until the first progress event";
        EXPECT_EQ(dotAlphas(s), (std::vector<double>{1, 0, 0}));
        // Progress is written to the head of the queue in both rounds. When the head is episode 1,
        // its text must not appear on the card of episode 3.
        s.ctx().list.front().progress.text = "Загружено:  52 из 158 Мб";
        s.app.advance(1000);
        EXPECT_EQ(firstLine(size), head ? "Загружено:  52 из 158 Мб" : kSizeText);
        EXPECT_EQ(dotAlphas(s), (std::vector<double>{1, 1, 0}));
        s.app.advance(1000);
        EXPECT_EQ(dotAlphas(s), (std::vector<double>{1, 1, 1}));
        s.app.advance(1000);
        EXPECT_EQ(dotAlphas(s), (std::vector<double>{0, 0, 0}));
        // The fifth tick shows one dot again, so the pattern has a period of four: one, two,
        // three, none.
        s.app.advance(1000);
        EXPECT_EQ(dotAlphas(s), (std::vector<double>{1, 0, 0}));
    }
}

TEST_P(CardOnEveryProfile, RebuildsWithinASecondIntoEachNewState) {
    LibraryScreens s(GetParam());
    const std::string id = s.id(2);
    auto& record = s.episode(2);
    s.openCard(id);
    s.app.advance(300);

    // "download" was pressed and the queue started: the card turns into the waiting face.
    record.now_downloading = true;
    // The flag is only looked at on the one-second tick. It is raised 300 ms after opening, so 699
    // ms more gives 999 and the old face must still stand; the next millisecond is the tick.
    s.ctx().needUpdatePage = true;
    s.app.advance(699);
    EXPECT_TRUE(s.onScreen("download"));
    s.app.advance(1);
    EXPECT_TRUE(s.app.containsLine("pressed: " + id));
    EXPECT_FALSE(s.ctx().needUpdatePage);
    EXPECT_TRUE(s.onScreen("downloading"));
    EXPECT_TRUE(s.onScreen("back_button-s"));

    // The download ended: watch, delete and the mark, and the way back leads to My cartoons.
    s.app.advance(2500);
    record.now_downloading = false;
    record.is_downloaded = true;
    // Whatever the phase of the tick, a whole second is sure to cross one, so the rebuild has
    // happened by the time of the checks.
    s.ctx().needUpdatePage = true;
    s.app.advance(1000);
    EXPECT_TRUE(s.onScreen("watch"));
    EXPECT_TRUE(s.onScreen("favourite_of-" + id));
    EXPECT_FALSE(s.onScreen("dot-1"));
    EXPECT_TRUE(s.onScreen("back_button-c"));
    EXPECT_EQ(s.ctx().current_id, id);

    // A flag raised before the card opened rebuilds it at its first tick.
    s.ctx().needUpdatePage = true;
    s.openCard(id);
    EXPECT_TRUE(s.ctx().needUpdatePage) << "the card does not clear the flag when built";
    // The earlier rebuilds have already logged this line, so its presence would prove nothing; the
    // count has to grow by exactly one.
    const auto presses = s.app.countLines("pressed: " + id);
    s.app.advance(1000);
    EXPECT_EQ(s.app.countLines("pressed: " + id), presses + 1);
}

TEST_P(CardOnEveryProfile, TheBackKeyLeadsWhereTheStateSays) {
    for (bool downloaded : {false, true}) {
        LibraryScreens s(GetParam());
        s.episode(1).is_downloaded = downloaded;
        s.openStore();
        s.openCard(s.id(1));
        s.app.advance(600);
        ASSERT_TRUE(s.app.key("back"));
        // Both rounds come from the store, yet the downloaded episode answers with the other
        // button: the state of the record decides the way back, not the screen the card was opened
        // from.
        EXPECT_TRUE(s.app.containsLine(downloaded ? "pressed: back_button-c" : "pressed: back_button-s"));
        s.app.advance(500);
        EXPECT_FALSE(s.ctx().current_id) << "the card is gone";
        if (!downloaded) {
            EXPECT_TRUE(s.onScreen("update")) << "the catalogue";
        }
    }
}

TEST(CardTablet, OpeningANewEpisodeEndsItsNewStateAndSavesTheOrderedLibrary) {
    LibraryScreens s(kTablet);
    // Both ids are copied before opening, because saving re-orders the library and positions 4 and
    // 5 may then hold other episodes.
    const std::string id = s.id(4);
    const std::string stillNew = s.id(5);
    s.episode(4).is_new = true;
    s.episode(5).is_new = true;
    s.openCard(id);
    EXPECT_TRUE(s.app.containsLine("[Settings] сохранено"));
    auto stored = nlohmann::json::parse(*s.app.readStoredFile("lumetta.settings"));
    EXPECT_EQ(stored[0]["id"], stillNew) << "ordered: the episode that is still new leads";
    // The order in memory changes along with the stored one: the former fifth episode is now the
    // first.
    EXPECT_EQ(s.id(1), stillNew);
    EXPECT_EQ(*s.ctx().current_id, id);
    EXPECT_FALSE(s.ctx().findEpisode(id)->is_new);
    EXPECT_TRUE(s.onScreen("download")) << "the card of the record, whatever the new order";
}

TEST_P(CardOnPhones, OpeningANewEpisodeWritesTheLibraryAsItStands) {
    LibraryScreens s(GetParam());
    const std::string id = s.id(4);
    s.episode(4).is_new = true;
    s.episode(5).is_new = true;
    // Counted beforehand so that earlier saves do not matter. The phones' own success message is a
    // different line, which tells the two ways of writing apart.
    const auto saves = s.app.countLines("[Settings] сохранено");
    s.openCard(id);
    EXPECT_TRUE(s.app.containsLine("Настройки успешно сохранены"));
    EXPECT_EQ(s.app.countLines("[Settings] сохранено"), saves) << "not through save_settings";
    auto stored = nlohmann::json::parse(*s.app.readStoredFile("lumetta.settings"));
    ASSERT_EQ(stored.size(), 6u);
    // Stored entries count from zero, so episode 4 is entry 3. It keeps its place although episode
    // 5, still new, would lead on the tablet.
    EXPECT_EQ(stored[3]["id"], id) << "not re-ordered";
    EXPECT_EQ(stored[3]["is_new"], false);
    EXPECT_EQ(stored[4]["is_new"], true);

    // The hook reports a fault at every step of the save, so the write fails whichever step comes
    // first.
    s.ctx().localfs->setFaultHook([](LocalFs::SaveStep) { return true; });
    s.openCard(s.id(5));
    EXPECT_TRUE(s.app.containsLine("Не удалось сохранить настройки!!!"));
    EXPECT_TRUE(s.onScreen("download")) << "the card is still built";

    const auto lines = s.app.consoleLines().size();
    s.openCard(id); // no longer new: nothing is written
    for (std::size_t i = lines; i < s.app.consoleLines().size(); ++i)
        EXPECT_EQ(s.app.consoleLines()[i].find("Настройки"), std::string::npos) << s.app.consoleLines()[i];
}

// A description that the profile's layout wraps into exactly this many lines.
std::string descriptionOfLines(LibraryScreens& s, int lines) {
    const auto* entry = s.ctx().elements.info_page.find("description_text");
    std::string text;
    for (int words = 1; words < 400; ++words) {
        text += words == 1 ? "Лаборатория" : " лаборатория";
        s.ctx().screen->create(entry, text);
        // numStr is one less than the number of lines: a request for 4 lines ends when it reads 3.
        if (s.ctx().numStr == lines - 1) return text;
    }
    // ADD_FAILURE marks the test as failed without leaving the function, which a fatal assertion
    // could not do here because a value is returned.
    ADD_FAILURE() << "no text of " << lines << " lines";
    return text;
}

TEST_P(CardOnPhones, TheDescriptionScrollsOnlyFromFourLinesAndThenShowsTheHint) {
    struct Case {
        int lines;
        bool scrolls;
    };
    // Three and four lines stand on either side of the limit; one and six confirm that the rule
    // holds further away from it.
    for (const Case c : {Case{1, false}, Case{3, false}, Case{4, true}, Case{6, true}}) {
        LibraryScreens s(GetParam());
        s.episode(1).text = descriptionOfLines(s, c.lines);
        s.openCard(s.id(1));
        auto box = std::dynamic_pointer_cast<platform::ScrollView>(child(s, "description_box"));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->isLocked(), !c.scrolls) << c.lines << " lines";
        EXPECT_TRUE(box->options().horizontalScrollDisabled);
        EXPECT_EQ(static_cast<bool>(s.onScreen("up_and_down")), c.scrolls) << c.lines << " lines";
        // Both phones use the mask of the 800x480 layout, the wider one included.
        EXPECT_EQ(box->options().maskFile, "800x480/ru/info/mask.png");
        const bool wide = s.ctx().profile.device == "854x480";
        EXPECT_DOUBLE_EQ(box->x(), wide ? 175 : 130);
        EXPECT_DOUBLE_EQ(box->height(), wide ? 100 : 80);
    }
}

TEST_P(CardOnPhones, TheSizePlateAndLineMoveWithTheState) {
    struct Case {
        const char* device;
        bool downloaded;
        double plate, line;
    };
    // Plate and line do not move by the same distance, so both are listed: on 800x480 the plate
    // shifts by 60 and the line by 70, on 854x480 by 30 and 34.
    const Case cases[] = {{"800x480", false, 150, 304}, {"800x480", true, 210, 374},
                          {"854x480", false, 220, 370}, {"854x480", true, 250, 404}};
    LibraryScreens s(GetParam());
    for (const auto& c : cases) {
        // The table covers both phones, and a run uses only the two rows of its own profile.
        if (s.ctx().profile.device != c.device) continue;
        s.episode(1).is_downloaded = c.downloaded;
        s.openCard(s.id(1));
        EXPECT_DOUBLE_EQ(s.onScreen("size_fon")->x(), c.plate) << c.downloaded;
        EXPECT_DOUBLE_EQ(child(s, "size_text")->x(), c.line) << c.downloaded;
    }
}

TEST_P(CardOnEveryProfile, PointersSwingEveryTwentiethTickWhereTheProfileHasThem) {
    LibraryScreens s(GetParam());
    s.openCard(s.id(1));
    const bool pointers = s.ctx().profile.device != "854x480";
    ASSERT_EQ(static_cast<bool>(s.onScreen("pointer2")), pointers);
    if (!pointers) return;
    auto pointer1 = s.onScreen("pointer1");
    EXPECT_DOUBLE_EQ(s.onScreen("pointer2")->rotation(), -60);
    // Nineteen ticks have passed and nothing has moved. The next second ends at 20.5 s, and six
    // more leave time for the whole swing to finish.
    s.app.advance(19500);
    EXPECT_DOUBLE_EQ(pointer1->rotation(), 0);
    s.app.advance(1000); // half a second into the swing of tick 20
    EXPECT_GT(pointer1->rotation(), 10);
    s.app.advance(6000);
    EXPECT_DOUBLE_EQ(pointer1->rotation(), 0);
    EXPECT_DOUBLE_EQ(s.onScreen("pointer2")->rotation(), -60) << "back where they began";

    // At 26.5 s the next swing by count is far off, at tick 40, so any rotation half a second
    // later comes from the tap.
    ASSERT_TRUE(s.app.tap("knopka_pointer"));
    s.app.advance(500);
    EXPECT_GT(pointer1->rotation(), 10) << "a tap swings them too";
}

TEST_P(CardOnEveryProfile, TickTwelveHundredAndOneStartsTheCountAfresh) {
    LibraryScreens s(GetParam());
    s.episode(1).now_downloading = true;
    s.openCard(s.id(1));
    // Tick 1201 resets the count, so the tick at 1202 s is the first of the new one and its
    // twentieth falls at 1221 s, while the old count would have reached a multiple of twenty at
    // 1220 s.
    s.app.advance(1201 * 1000.0);
    const auto before = dotAlphas(s);
    s.app.advance(1000);
    EXPECT_NE(dotAlphas(s), before) << "the dots go on under the new tick";
    if (s.ctx().profile.device == "854x480") return;
    auto pointer1 = s.onScreen("pointer1");
    pointer1->setRotation(0); // the swing of tick 1200 lost its end to the reset
    s.app.advance(19 * 1000.0 - 500); // 1220.5 s: the old count would swing here
    EXPECT_DOUBLE_EQ(pointer1->rotation(), 0);
    s.app.advance(1000); // the new count's twentieth tick
    EXPECT_GT(pointer1->rotation(), 10);
}

TEST_P(CardOnEveryProfile, AMissingScreenshotLeavesAFrameInItsPlace) {
    for (bool unsafeName : {false, true}) {
        LibraryScreens s(GetParam());
        // The picture itself stays in storage here and only the name in the record is changed, so
        // the frame must appear because of the name alone.
        if (unsafeName) s.episode(2).screenshot = "/etc/" + s.episode(2).screenshot;
        else s.removeStoredFile(s.episode(2).screenshot);
        s.openCard(s.id(2));
        auto frame = child(s, "screenshot");
        ASSERT_TRUE(frame);
        EXPECT_TRUE(s.onScreen("screenshot_placeholder"));
        const bool tablet = s.ctx().profile.isTablet();
        // The frame carries the name and scale of the picture it replaces. The bounds below are
        // world coordinates, so they check position and scaling together.
        EXPECT_DOUBLE_EQ(frame->xScale(), tablet ? 1 : 0.75);
        EXPECT_DOUBLE_EQ(frame->worldBounds().xMin, tablet ? 82 : s.ctx().profile.device == "854x480" ? 133 : 80);
        EXPECT_DOUBLE_EQ(frame->worldBounds().yMin, tablet ? 198 : 237);
        EXPECT_TRUE(s.onScreen("download")) << "the rest of the card is built";
        EXPECT_TRUE(s.onScreen("social"));
    }
}

TEST(CardScreen, ARecordWithoutAnIdGivesNoCard) {
    LibraryScreens s(kTablet);
    // A copy is altered, so the library keeps its valid record and only the argument lacks an id.
    EpisodeRecord nameless = s.episode(1);
    nameless.id.clear();
    EXPECT_EQ(s.card().newScreen(nameless), nullptr);
    // A refused card must not leave itself behind as the current one.
    EXPECT_FALSE(s.ctx().current_id);
    EXPECT_EQ(s.card().newScreen(std::string("no_such_episode")), nullptr);
}

} // namespace
} // namespace lumetta::testing
