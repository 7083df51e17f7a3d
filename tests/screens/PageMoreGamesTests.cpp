// The More games screen: the stored list that only grows, the fetch of the server's list and of
// the new entries' pictures, the per-profile lines, the column, its links, and what a hostile
// list cannot make it do.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "HomeFixture.h"
#include "app/Dispatcher.h"
#include "outreach/Analytics.h"
#include "screens/PageMoreGames.h"
#include "screens/ScreensContext.h"
#include "shell/Screen.h"

namespace {

using lumetta::PageMoreGames;
using lumetta::Screen;
using lumetta::testing::AppHarness;
using lumetta::testing::kProfiles;
using lumetta::testing::kTablet;
using lumetta::testing::ProfileCase;
using platform::headless::FakeAnswer;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string and no error, so a wrong path shows up only later, when a served picture fails to be
// read.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A real picture for the server to hand out.
const std::string& pngBytes() {
    // Read from disk once, on the first call, and shared by the tests that follow in the same
    // process.
    static const std::string bytes = readFile(AppHarness::resourcesDir() + "/1280x800/ru/moregames/screen1.png");
    return bytes;
}

// The device value an entry needs to be taken up on this profile: a long side of 1280 gives the
// horizontal kind, any other length the vertical one. Entries of the other kind are ignored by the
// page.
std::string kindOf(const ProfileCase& p) { return p.screenLong == 1280 ? "iphonehorizontal" : "iphonevertical"; }

// One entry in the server's form. The stored form differs: it holds only "img", a numbered file
// name, and "url".
nlohmann::json entry(const std::string& pk, const std::string& url, const std::string& device) {
    return {{"pk", pk}, {"url", url}, {"device", device}};
}

// Drives the page through a fake server. Answers are set up first with serve() and servePicture(),
// then visit() opens the screen and runs the clock, and then stored(), column(), documents() and
// pictureRequests() tell what the visit left behind. Without an answer set up, the fetch ends as a
// network error.
class MoreGames {
public:
    explicit MoreGames(const ProfileCase& profile, std::string documentsDir = {})
        : app({.screenLong = profile.screenLong, .screenShort = profile.screenShort, .documentsDir = std::move(documentsDir)}) {
        // Written here because the app starts later, in visit() or in the test itself, so the file
        // is in place by then.
        app.writeStoredFile("lumetta.settings", "[]");
    }

    std::string url(const std::string& path) { return app.ctx().settings.serverBase + path; }
    // Calling this again between two visits changes what the next fetch receives.
    void serve(const nlohmann::json& list) { app.fakeHttp().answer(url("/moregames"), {.status = 200, .body = list.dump()}); }
    // The address uses the server's key, not the stored file name: the picture of key "a" may end
    // up as moregames.1.png. Unless told otherwise the answer is a whole, readable picture.
    void servePicture(const std::string& pk, FakeAnswer answer = {.status = 200, .body = pngBytes()}) {
        app.fakeHttp().answer(url("/moregames/" + pk), answer);
    }
    // Opens the screen (through the dispatcher's row, which every profile has) and lets the
    // fetch and the page finish.
    void visit(double ms = 700) {
        // Only the first visit starts the app and waits out the one second of the splash. Later
        // visits go on with the running app, so what it has stored and logged carries over.
        if (!started) {
            app.start();
            app.advance(1000);
            started = true;
        }
        app.ctx().dispatcher->rebuild("moregames");
        app.advance(ms);
    }
    PageMoreGames& page() { return *app.ctx().pageMoreGames; }
    // A missing or malformed file gives a discarded JSON value instead of an exception, so a
    // comparison with the expected list simply fails.
    nlohmann::json stored() {
        return nlohmann::json::parse(app.readStoredFile(PageMoreGames::kStoredFile).value_or(""), nullptr, false);
    }
    // The pictures drawn in the column, top to bottom.
    std::vector<platform::DisplayObjectPtr> column() {
        // Looks exactly one level deep: the pictures are children of groups inside the scroll
        // view's content, and content children that are not groups are skipped. An empty result
        // therefore means either no scroll view or no pictures in it.
        std::vector<platform::DisplayObjectPtr> out;
        const auto& view = page().scrollView();
        if (!view) return out;
        for (const auto& child : view->content().children())
            if (auto* group = dynamic_cast<platform::Group*>(child.get()))
                for (const auto& picture : group->children()) out.push_back(picture);
        return out;
    }
    // A set of bare names, so that two snapshots can be compared whatever order the directory is
    // read in.
    std::set<std::string> documents() {
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(app.documentsDir())) names.insert(e.path().filename().string());
        return names;
    }
    // The trailing slash leaves the fetch of the list itself out of the match, and only downloads
    // are counted. The number runs over all visits of one app, not just the last.
    std::size_t pictureRequests() {
        std::size_t n = 0;
        for (const auto& r : app.fakeHttp().requestsTo(url("/moregames/"))) n += r.isDownload ? 1 : 0;
        return n;
    }

    AppHarness app;
    // A test that calls app.start() itself must set this, or visit() would start the app a second
    // time.
    bool started = false;
};

class MoreGamesOnEachProfile : public ::testing::TestWithParam<ProfileCase> {};

TEST_P(MoreGamesOnEachProfile, AFirstVisitOfflineShowsAnEmptyListAndSavesIt) {
    struct Lines {
        const char* device;
        const char* listNetworkError;
    };
    // The wording differs by profile, down to the prefix and the word moregames. The loop below
    // expects each line on its own profile and its absence on the other two, so 854x480 must log
    // the second and neither of the others.
    const Lines lines[] = {{"1280x800", "Ошибка сети: загрузка списка moregames прервана"},
                           {"854x480", "[MoreGames] Ошибка сети: загрузка списка прервана"},
                           {"800x480", "[MoreGames] Ошибка сети: загрузка списка moregames прервана"}};
    MoreGames m(GetParam());
    // No answer has been set up, so this is the offline case. The short visit catches the back
    // button early; its place is checked only after 650 ms in all.
    m.visit(50);
    auto back = Screen::getObject(m.app.ctx().rootGroup, "back_button-m");
    ASSERT_TRUE(back);
    m.app.advance(600);
    EXPECT_TRUE(m.app.containsLine("[MoreGames] Локальные настройки не обнаружены!!!"));
    for (const Lines& l : lines)
        EXPECT_EQ(m.app.containsLine(l.listNetworkError), std::string(l.device) == GetParam().device) << l.device;
    EXPECT_TRUE(m.app.containsLine("[MoreGames] Настройки успешно сохранены"));
    // The failed fetch still leaves a file behind, holding an empty array.
    EXPECT_EQ(m.stored(), nlohmann::json::array());
    EXPECT_DOUBLE_EQ(back->x(), 0);
    EXPECT_TRUE(m.column().empty());
    EXPECT_EQ(m.app.ctx().location, "back_button-m");
}

TEST_P(MoreGamesOnEachProfile, PicturesAreKeptOnlyWhenTheyArriveWholeAndEveryOutcomeIsCounted) {
    const ProfileCase& p = GetParam();
    const bool tablet = p.screenLong == 1280;
    // The tablet logs the lines about fetching without the prefix, the phones with it. Lines
    // written out in full below carry it on every profile.
    const std::string tag = tablet ? "" : "[MoreGames] ";
    MoreGames m(p);
    m.serve({entry("a", "https://example.org/a", kindOf(p)), entry("b", "https://example.org/b", kindOf(p)),
             entry("c", "https://example.org/c", kindOf(p)), entry("d", "https://example.org/d", kindOf(p))});
    m.servePicture("a");
    m.servePicture("b", {.status = 500, .body = "oops"});
    m.servePicture("c", {.status = 0, .networkError = true});
    m.servePicture("d", {.status = 200, .body = "<html>not a picture</html>"});
    m.visit();
    EXPECT_TRUE(m.app.containsLine(tag + "Успешно загрузили список moregames"));
    EXPECT_TRUE(m.app.containsLine("[MoreGames] Oбнаружены новые moregames!"));
    // Two, because "a" and "d" both came with status 200. This line reports the download alone;
    // that "d" is no picture is found afterwards and logged separately.
    EXPECT_EQ(m.app.countLines(tag + "Успешно загрузили изобрашение"), 2u);
    EXPECT_TRUE(m.app.containsLine(tag + "загрузить изображение не удалось"));
    EXPECT_TRUE(m.app.containsLine(tag + "Ошибка сети: загрузка изображения прервана"));
    EXPECT_TRUE(m.app.containsLine("[MoreGames] Изображение не читается: moregames.4.png"));
    EXPECT_EQ(m.app.ctx().nn, 4);

    // Every entry joins the list; only the whole picture is on disk and drawn.
    const auto stored = m.stored();
    ASSERT_EQ(stored.size(), 4u);
    // Numbers follow the place in the list, whether or not the picture arrived: "b" failed with
    // 500 and still owns moregames.2.png, so "c" becomes 3 and not 2.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stored[i]["img"], "moregames." + std::to_string(i + 1) + ".png");
    const auto files = m.documents();
    // Neither a refused picture nor a .part file may remain, and the .part of the successful
    // download must be gone as well.
    EXPECT_TRUE(files.count("moregames.1.png"));
    for (const char* absent : {"moregames.2.png", "moregames.3.png", "moregames.4.png", "moregames.1.png.part",
                               "moregames.2.png.part", "moregames.4.png.part"})
        EXPECT_FALSE(files.count(absent)) << absent;
    ASSERT_EQ(m.column().size(), 1u);
    EXPECT_EQ(m.column()[0]->name(), "moregames.1.png");
    // The gap also stands above the first picture, not only between pictures.
    EXPECT_DOUBLE_EQ(m.column()[0]->y(), PageMoreGames::kColumnGap);
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "moregames." + std::to_string(i) + ".png";
        // Either trace will do, the name in backupList or an OK line in the log, and one is
        // expected even for the three names without a file on disk.
        EXPECT_TRUE(std::count(m.app.ctx().backupList.begin(), m.app.ctx().backupList.end(), name) ||
                    m.app.containsLine("OK:  " + name))
            << name;
    }
}

TEST_P(MoreGamesOnEachProfile, TheListScrollsUnderTheTopOverlayInItsProfilesFrame) {
    struct Frame {
        const char* device;
        double left, top, widthShare, heightShare;
    };
    // Left and top are absolute positions, while width and height are shares of the profile's
    // content size.
    const Frame frames[] = {{"1280x800", 300, 120, 0.6, 0.65}, {"854x480", 168, 52, 0.7, 0.7}, {"800x480", 145, 52, 0.8, 0.65}};
    const ProfileCase& p = GetParam();
    MoreGames m(p);
    m.serve({entry("1", "https://example.org/1", kindOf(p)), entry("2", "https://example.org/2", kindOf(p))});
    m.servePicture("1");
    m.servePicture("2");
    m.visit();
    ASSERT_EQ(m.column().size(), 2u);
    // To be looked at: the column in its frame, under the top overlay.
    EXPECT_TRUE(m.app.screenshot(std::string(LUMETTA_SCREENSHOT_DIR) + "/moregames-" + p.device + ".png"));
    const auto& view = m.page().scrollView();
    ASSERT_TRUE(view);
    for (const Frame& f : frames) {
        if (std::string(f.device) != p.device) continue;
        EXPECT_DOUBLE_EQ(view->x(), f.left);
        EXPECT_DOUBLE_EQ(view->y(), f.top);
        EXPECT_DOUBLE_EQ(view->width(), f.widthShare * m.app.ctx().profile.contentWidth);
        EXPECT_DOUBLE_EQ(view->height(), f.heightShare * m.app.ctx().profile.contentHeight);
        EXPECT_TRUE(view->options().horizontalScrollDisabled);
    }
    auto& screen = *m.app.ctx().rootGroup->child(0);
    auto* group = dynamic_cast<platform::Group*>(&screen);
    ASSERT_TRUE(group);
    ASSERT_GE(group->numChildren(), 4u);
    // Later children are drawn over earlier ones. The scroll view must sit between the background
    // parts and fon_verx, or pictures scrolled upwards would show on top of the overlay.
    EXPECT_EQ(group->child(0)->name(), "background");
    EXPECT_EQ(group->child(1)->name(), "lenta");
    EXPECT_EQ(group->child(2).get(), view.get());
    EXPECT_EQ(group->child(3)->name(), "fon_verx");
    EXPECT_EQ(static_cast<bool>(Screen::getObject(m.app.ctx().rootGroup, "ruka2")), p.screenLong == 1280);
    EXPECT_EQ(static_cast<bool>(Screen::getObject(m.app.ctx().rootGroup, "screen3")), p.screenLong == 1280);
}

INSTANTIATE_TEST_SUITE_P(Profiles, MoreGamesOnEachProfile, ::testing::ValuesIn(kProfiles), lumetta::testing::profileName);

TEST(MoreGames, NewEntriesAreNumberedOnFromTheStoredOnesAndAKnownLinkIsNotFetchedAgain) {
    MoreGames m(kTablet);
    const std::string kind = kindOf(kTablet);
    // The phone-only entry stands before "three" on purpose: it must not use up a number, so
    // "three" is stored as moregames.3.png and not as 4.
    m.serve({entry("1", "https://example.org/one", kind), entry("2", "https://example.org/two", kind),
             entry("9", "https://example.org/phone-only", "iphonevertical"), entry("3", "https://example.org/three", kind)});
    // Pictures are ready for keys 9 and 77 too, so if one is not fetched, that is the page's
    // choice and not a failed answer.
    for (const char* pk : {"1", "2", "3", "4", "9", "77"}) m.servePicture(pk);
    m.visit();
    auto stored = m.stored();
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2], (nlohmann::json{{"img", "moregames.3.png"}, {"url", "https://example.org/three"}}));
    EXPECT_EQ(m.column().size(), 3u);
    EXPECT_EQ(m.pictureRequests(), 3u); // the other kind of screen is ignored

    // The server changes a known entry's key and adds one: only the new one is fetched.
    m.serve({entry("77", "https://example.org/one", kind), entry("1", "https://example.org/two", kind),
             entry("4", "https://example.org/four", kind)});
    m.app.ctx().dispatcher->startMainPage();
    m.visit();
    stored = m.stored();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[3], (nlohmann::json{{"img", "moregames.4.png"}, {"url", "https://example.org/four"}}));
    // Counted over both visits: three pictures from the first and one from the second.
    EXPECT_EQ(m.pictureRequests(), 4u);
    EXPECT_EQ(m.app.fakeHttp().requestsTo(m.url("/moregames/4")).size(), 1u);
    const auto column = m.column();
    ASSERT_EQ(column.size(), 4u);
    for (std::size_t i = 1; i < column.size(); ++i)
        EXPECT_DOUBLE_EQ(column[i]->y(), column[i - 1]->y() + column[i - 1]->height() + PageMoreGames::kColumnGap);

    // A visit that finds nothing new says so and changes nothing.
    m.app.ctx().dispatcher->startMainPage();
    m.visit();
    EXPECT_TRUE(m.app.containsLine("[MoreGames] Новых moregames нет!"));
    EXPECT_TRUE(m.app.containsLine("[MoreGames] Локальные настройки успешно загружены"));
    EXPECT_EQ(m.stored().size(), 4u);
}

TEST(MoreGames, AHostileListOpensAndWritesNothing) {
    MoreGames m(kTablet);
    const std::string kind = kindOf(kTablet);
    // The first seven entries have unusable keys: path parts, dots, nothing, 101 characters, a
    // number, an object. The next six have usable keys but a link with another scheme, a line
    // break or no text at all. The last two are not objects.
    const nlohmann::json hostile = {
        entry("../../lumetta.settings", "https://example.org/a", kind),
        entry("a/b", "https://example.org/b", kind),
        entry("..", "https://example.org/c", kind),
        entry("", "https://example.org/d", kind),
        entry(std::string(101, 'k'), "https://example.org/e", kind),
        {{"pk", 1.5}, {"url", "https://example.org/f"}, {"device", kind}},
        {{"pk", {{"x", 1}}}, {"url", "https://example.org/g"}, {"device", kind}},
        entry("h", "javascript:alert(document.cookie)", kind),
        entry("i", "file:///etc/passwd", kind),
        entry("j", "intent://scan/#Intent;scheme=zxing;end", kind),
        entry("k", "lumetta://wipe", kind),
        entry("l", "https://example.org/\n[MoreGames] Настройки успешно сохранены", kind),
        {{"pk", "m"}, {"url", 42}, {"device", kind}},
        "not an object",
        42,
    };
    m.serve(hostile);
    // Any address now answers with a good picture, so a request that slipped through would succeed
    // and show up both in the count and on disk.
    m.app.fakeHttp().setDefaultAnswer({.status = 200, .body = pngBytes()});
    // Started by hand, so that the documents can be listed after the app's own start but before
    // the page opens.
    m.app.start();
    m.app.advance(1000);
    m.started = true;
    const auto before = m.documents();
    m.visit();
    EXPECT_EQ(m.pictureRequests(), 0u);
    EXPECT_EQ(m.stored(), nlohmann::json::array());
    auto after = m.documents();
    // The list itself is saved, as an empty array, and is the one file the visit may add.
    after.erase(PageMoreGames::kStoredFile);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(m.app.containsLine("[MoreGames] Новых moregames нет!"));
    EXPECT_TRUE(m.app.containsText("[MoreGames] Пропущена запись с недопустимым ключом: ../../lumetta.settings"));
    EXPECT_TRUE(m.app.containsText("[MoreGames] Пропущена запись с недопустимой ссылкой: javascript:alert(document.cookie)"));
    // The forged line reaches the console only with its line break shown as "?".
    EXPECT_EQ(m.app.countLines("[MoreGames] Настройки успешно сохранены"), 1u);
    EXPECT_TRUE(m.app.backend().system().openedUrls().empty());
}

TEST(MoreGames, AStoredEntryThatCouldLeaveTheDocumentsIsNeitherLoadedNorDropped) {
    MoreGames m(kTablet);
    // One name climbs out with "..", the other is an absolute path. Neither is drawn, yet both
    // entries are written back unchanged.
    const nlohmann::json stored = {{{"img", "../1280x800/ru/moregames/screen1.png"}, {"url", "https://example.org/x"}},
                                   {{"img", "/etc/hostname"}, {"url", "https://example.org/y"}}};
    m.app.writeStoredFile(PageMoreGames::kStoredFile, stored.dump());
    m.visit();
    EXPECT_TRUE(m.column().empty());
    EXPECT_EQ(m.stored(), stored); // the list only grows: nothing is taken out of it
}

TEST(MoreGames, TappingAPictureCountsTheVisitAndOpensItsLinkWhileADragScrolls) {
    MoreGames m(kTablet);
    const std::string kind = kindOf(kTablet);
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= 6; ++i) {
        list.push_back(entry(std::to_string(i), "https://example.org/game" + std::to_string(i), kind));
        m.servePicture(std::to_string(i));
    }
    m.serve(list);
    m.visit();
    ASSERT_EQ(m.column().size(), 6u);

    const platform::Bounds first = m.column()[0]->worldBounds();
    const double x = (first.xMin + first.xMax) / 2;
    const double y = (first.yMin + first.yMax) / 2;
    // The drag starts on the first picture and moves up by 150, so it would open that picture's
    // link if it were taken for a tap. A negative scroll position means the content has moved up.
    m.app.drag(x, y, x, y - 150);
    EXPECT_TRUE(m.app.backend().system().openedUrls().empty());
    EXPECT_LT(m.page().scrollView()->scrollPosition().y, 0);

    // Measured again after the drag, because scrolling has moved the pictures.
    const platform::Bounds second = m.column()[1]->worldBounds();
    // The tablet's list begins at y = 120. If scrolling has pushed the picture's top above that,
    // say to 60, the tap goes to 130 instead of 65 and still lands inside the frame.
    m.app.tapAt((second.xMin + second.xMax) / 2, std::max(second.yMin + 5, 130.0));
    EXPECT_EQ(m.app.backend().system().openedUrls(), std::vector<std::string>{"https://example.org/game2"});
    const auto& days = m.app.ctx().analytics->data();
    ASSERT_FALSE(days.empty());
    // The analytics are grouped by day; the first day's record counts the visits under the link's
    // text.
    EXPECT_EQ(days.begin().value().value("Переход: https://example.org/game2", 0), 1);
}

TEST(MoreGames, NothingMoreIsDrawnOrSavedOnceTheScreenHasBeenLeft) {
    // Left long before the answer, and left in the very frame in which it arrives.
    for (double leaveBeforeAnswerMs : {1900.0, 1.0}) {
        MoreGames m(kTablet);
        const double delay = 2000;
        m.app.fakeHttp().answer(
            m.url("/moregames"),
            {.status = 200, .body = nlohmann::json::array({entry("1", "https://example.org/1", kindOf(kTablet))}).dump(),
             .delayMs = delay});
        m.servePicture("1");
        m.visit(50);
        const auto asked = m.app.fakeHttp().requestsTo(m.url("/moregames"));
        ASSERT_EQ(asked.size(), 1u);
        // Runs the clock to the chosen time before the answer is due. With the request sent at
        // 1000, the answer is due at 3000; if it is now 1050, leaving 1 ms ahead means advancing
        // 1949. The 50 ms visit keeps this positive for 1900 as well.
        m.app.advance(asked[0].atMs + delay - leaveBeforeAnswerMs - m.app.backend().now());
        m.app.ctx().dispatcher->startMainPage();
        // Goes well past the moment the answer was due, so a late callback would have had its
        // chance to run.
        m.app.advance(3000);
        EXPECT_FALSE(m.app.containsLine("Успешно загрузили список moregames")) << leaveBeforeAnswerMs;
        EXPECT_FALSE(m.app.containsLine("[MoreGames] Настройки успешно сохранены")) << leaveBeforeAnswerMs;
        // No file at all, unlike a visit that stays through a failed fetch and saves an empty
        // list.
        EXPECT_FALSE(m.app.readStoredFile(PageMoreGames::kStoredFile)) << leaveBeforeAnswerMs;
        EXPECT_TRUE(m.app.fakeHttp().requestsTo(m.url("/moregames/")).empty()) << leaveBeforeAnswerMs;
        EXPECT_EQ(m.app.fakeHttp().inFlight(), 0);
    }
}

// The second pass shows that the direction of the swing is not carried over from the visit before.
TEST(MoreGames, TheArmSwingsToMinusFortyFirstOnEveryVisit) {
    MoreGames m(kTablet);
    for (int visit = 0; visit < 2; ++visit) {
        // Zero milliseconds, so the page is built but its ticker has not fired yet.
        m.visit(0);
        auto arm = Screen::getObject(m.app.ctx().rootGroup, "tuvik_ruka");
        ASSERT_TRUE(arm);
        m.app.advance(PageMoreGames::kTickerMs * 2); // the first firing, and its 500 ms turn
        EXPECT_NEAR(arm->rotation(), -40, 1e-6);
        m.app.advance(PageMoreGames::kTickerMs);
        // The second firing turns the arm the other way, and one more ticker period is enough for
        // that turn to end.
        EXPECT_NEAR(arm->rotation(), 40, 1e-6);
        m.app.ctx().dispatcher->startMainPage();
    }
}

} // namespace

namespace {

TEST(MoreGames, APictureIsKeptWhenTheDocumentsAreGivenAsARelativePath) {
    // The process id keeps test runs that share a working directory out of each other's folder.
    const std::string relative = "lumetta-relative-documents-" + std::to_string(::getpid());
    std::filesystem::create_directories(relative);
    {
        // The inner block ends the app before its documents folder is removed below.
        MoreGames m(kTablet, relative);
        // array() is spelled out because braces around a single JSON value may be taken as that
        // value itself, not as a list of one, depending on the compiler.
        m.serve(nlohmann::json::array({entry("7", "https://example.invalid/a", "iphonehorizontal")}));
        m.servePicture("7");
        m.visit();
        EXPECT_FALSE(m.app.containsText("Изображение не читается"));
        EXPECT_TRUE(std::filesystem::exists(relative + "/moregames.1.png"));
        EXPECT_EQ(m.column().size(), 1u);
    }
    std::filesystem::remove_all(relative);
}

} // namespace
