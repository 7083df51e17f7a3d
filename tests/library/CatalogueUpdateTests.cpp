// The catalogue update against a real HTTP server on loopback that serves small fixture lists:
// the start's automatic update, the button's, the offer and its answers, the picture phase with
// its retries, and the names from the list that must never become paths.
#include <filesystem>
#include <map>
#include <set>

#include <cmath>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "ContentServer.h"
#include "library/CatalogueUpdate.h"
#include "library/Library.h"
#include "screens/ScreensContext.h"
#include "shell/Buttons.h"
#include "shell/Screen.h"

namespace lumetta::testing {
namespace {

namespace fs = std::filesystem;

// Joins items that are already JSON text. The comma hangs on the length: out starts as "[" with
// size 1, so the first item gets none and each later one does. Items A and B give "[A,B]", and no
// items give "[]". Nothing is escaped or checked here, so a test can pass in whatever text it
// wants served.
std::string list(std::initializer_list<std::string> items) {
    std::string out = "[";
    for (const auto& i : items) out += (out.size() > 1 ? "," : "") + i;
    return out + "]";
}

// Collects names relative to dir, at every depth and with directories among them, so that two
// calls can be compared as sets. A dir that cannot be opened sets ec, which gives an empty set
// instead of an exception.
std::set<std::string> filesIn(const fs::path& dir) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); ++it)
        names.insert(fs::relative(it->path(), dir).string());
    return names;
}

// One run of the app against a ContentServer, driven by the virtual clock. Tests declare the
// server before this object, so the app is destroyed first and never outlives the server it talks
// to. Its waits report a timeout as false, which is why tests wrap them in ASSERT_TRUE.
class Update {
public:
    // An empty documents path goes to the harness as it is. Passing a path lets several runs share
    // one directory, which is how a restart is played through.
    explicit Update(ContentServer& server, int screenLong = 1280, int screenShort = 800, std::string documents = {})
        : app({.screenLong = screenLong, .screenShort = screenShort, .realHttp = true,
               .documentsDir = std::move(documents), .settings = server.settings()}) {
        app.start();
        // These 1000 ms and the 2000 ms in automatic() add up to the 3000 ms at which the start's
        // update fires. Between the two a test can still change the network, the stored files or
        // the list before anything is requested.
        app.advance(1000);
    }

    ScreensContext& ctx() { return app.ctx(); }
    // The automatic update, 3000 ms after the start event, up to its answer.
    bool automatic() {
        app.advance(2000);
        return answered();
    }
    // The catalogue's button.
    bool button() {
        // Goes straight to the dispatcher, so no button has to be on the screen.
        ctx().dispatcher->rebuild("update");
        return answered();
    }
    // An update can stop in two ways: with an alert open (an offer still waiting, or an error), or
    // silently with is_updating off. Either one ends the wait, so true alone does not tell which
    // happened and the caller has to look at the alert or the console. An alert left open from
    // before also satisfies it at once, so answer that one first.
    bool answered() {
        return runUntil(app, [&] { return app.openAlert() || !ctx().is_updating; });
    }
    // "OK" to the offer, then every picture.
    bool accept() {
        // Buttons are counted from 1: 1 is "OK" and 2 is "Cancel".
        if (!app.answerAlert(1)) return false;
        // True means that the picture phase is over, not that every picture arrived: a picture
        // that was given up on leaves the job list too. Tests that care look for the episode
        // itself.
        return runUntil(app, [&] { return ctx().catalogueUpdate->updateJobs().empty() && !ctx().is_updating; });
    }
    // With no alert open this gives an empty string, so a comparison with the expected text fails
    // cleanly instead of reading through a null pointer.
    std::string alertTitle() { return app.openAlert() ? app.openAlert()->title() : std::string{}; }
    std::string alertMessage() { return app.openAlert() ? app.openAlert()->message() : std::string{}; }
    // Keeps the order of mediaStash, which the test for the place of new episodes relies on.
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& r : *ctx().mediaStash) out.push_back(r.id);
        return out;
    }
    bool stored(const std::string& name) { return app.readStoredFile(name).has_value(); }

    AppHarness app;
};

// An entry for an episode the seeded library already holds, so a list with only this one has
// nothing to offer.
const char* const kSeedKnown = R"({"id":"lost_lamp","pk":3,"language":"ru","device":"iPad","title":"t","description":"d"})";

// Silence depends on whether a list was read earlier in the same run. The start's update is the
// first to read one and only logs its result; the button's comes second and also shows the alert.
TEST(CatalogueUpdate, NothingNewAtStartIsSilentAndTheButtonThenSaysSo) {
    ContentServer server;
    server.setList(list({kSeedKnown}));
    Update u(server);
    ASSERT_TRUE(u.automatic());
    EXPECT_FALSE(u.app.openAlert());
    EXPECT_TRUE(u.app.containsLine("[Update] Новых мультфильмов пока нет."));

    ASSERT_TRUE(u.button());
    ASSERT_TRUE(u.app.openAlert());
    EXPECT_EQ(u.alertTitle(), "Обновление");
    EXPECT_EQ(u.alertMessage(), "Новых мультфильмов пока нет.");
    // Two lines for one alert: the result is logged both times, and only the alert is held back
    // the first time.
    EXPECT_EQ(u.app.countLines("[Update] Новых мультфильмов пока нет."), 2u);
    EXPECT_FALSE(u.ctx().is_updating);
}

// An update that fails before it has a list does not count as the first one. The button's update
// after it is therefore still the first to read a list, and stays silent like a start's.
TEST(CatalogueUpdate, AFailedFirstUpdateLeavesTheNextNothingNewSilent) {
    ContentServer server;
    Update u(server);
    // Set after the constructor, which stops short of the 3000 ms mark, so the start itself runs
    // online and only the list request fails.
    u.app.net().setOffline(true);
    ASSERT_TRUE(u.automatic());
    ASSERT_TRUE(u.app.openAlert());
    EXPECT_EQ(u.alertTitle(), "Обновление");
    EXPECT_EQ(u.alertMessage(), "Не удалось получить список мультфильмов. Проверь подключение к интернету.");
    EXPECT_TRUE(u.app.containsLine("[Update] Ошибка сети: загрузка списка прервана"));
    // The error alert has to go before button() is called, or answered() would take it for the new
    // update's answer.
    u.app.answerAlert(1);

    u.app.net().setOffline(false);
    ASSERT_TRUE(u.button());
    EXPECT_FALSE(u.app.openAlert()) << "no list has been read in this run yet";
    EXPECT_TRUE(u.app.containsLine("[Update] Новых мультфильмов пока нет."));
}

// Unlike an empty result, a bad status is shown even on the first update of a run. Each status
// gets its own server and app, so both are tested as a first update.
TEST(CatalogueUpdate, AListAnswerOtherThan200IsReported) {
    for (int status : {404, 500}) {
        ContentServer server;
        server.setList("<html>oops</html>", status);
        Update u(server);
        ASSERT_TRUE(u.automatic());
        ASSERT_TRUE(u.app.openAlert()) << status;
        EXPECT_EQ(u.alertTitle(), "Обновление");
        EXPECT_EQ(u.alertMessage(), "Сервер сейчас не отвечает как нужно. Попробуй ещё раз чуть позже.");
        EXPECT_TRUE(u.app.containsLine("[Update] Список  загрузить не удалось"));
        EXPECT_FALSE(u.ctx().is_updating);
    }
}

// Pairs a screen with the device name its episodes carry in the list: 1280x800 takes "iPad" and
// 854x480 takes "iPhone". Running both shows that the filter follows the profile and is not fixed
// to one name.
struct DeviceCase {
    int screenLong, screenShort;
    const char* ours;
    const char* other;
};

TEST(CatalogueUpdate, NewItemsForThisLanguageAndDeviceAreAddedAfterTheirPicturesFirstAmongTheRest) {
    for (const DeviceCase c : {DeviceCase{1280, 800, "iPad", "iPhone"}, DeviceCase{854, 480, "iPhone", "iPad"}}) {
        SCOPED_TRACE(c.ours);
        ContentServer server;
        // Only n1, n2 and n3 match both language and device. x1 and x4 miss on the language, x2
        // and x5 on the device, x3 on both. They stand between the matching ones, so the order
        // checked below is the list's order after filtering. item() pastes the pk in unquoted, so
        // the quotes inside "\"12\"" make it a JSON string while the others are numbers.
        server.setList(list({item("n1", "11", "ru", c.ours), item("x1", "21", "en", c.ours),
                             item("x2", "22", "ru", c.other), item("n2", "\"12\"", "ru", c.ours),
                             item("x3", "23", "en", c.other), item("x4", "24", "de", c.ours),
                             item("x5", "25", "ru", "Android"), item("n3", "13", "ru", c.ours)}));
        Update u(server, c.screenLong, c.screenShort);
        ASSERT_TRUE(u.automatic());
        ASSERT_TRUE(u.app.openAlert());
        EXPECT_EQ(u.alertTitle(), "Новые мультфильмы!");
        EXPECT_EQ(u.alertMessage(), "Новых серий: 3. Добавить их в каталог?");
        EXPECT_EQ(u.app.openAlert()->buttons(), (std::vector<std::string>{"OK", "Cancel"}));
        EXPECT_TRUE(u.ctx().is_updating) << "the update waits for the answer";

        ASSERT_TRUE(u.accept());
        EXPECT_TRUE(u.app.containsLine("pressed OK"));
        const auto ids = u.ids();
        // Six seeded episodes and three new ones; the new ones stand in front, in the order of the
        // list.
        ASSERT_EQ(ids.size(), 9u);
        EXPECT_EQ(std::vector<std::string>(ids.begin(), ids.begin() + 3), (std::vector<std::string>{"n1", "n2", "n3"}));
        // Three episodes with a thumbnail and a screenshot each. The five filtered items cause no
        // request.
        EXPECT_EQ(server.pictureTargets().size(), 6u);
        for (const char* id : {"n1", "n2", "n3"}) {
            const EpisodeRecord* r = u.ctx().findEpisode(id);
            ASSERT_TRUE(r);
            EXPECT_TRUE(r->is_new);
            EXPECT_FALSE(r->is_downloaded || r->now_downloading || r->is_favourite);
            EXPECT_EQ(r->thumbnail, std::string(id) + ".ru.thumbnail.png");
            EXPECT_EQ(r->screenshot, std::string(id) + ".ru.screenshot.png");
            EXPECT_EQ(r->videoFile, std::string(id) + ".ru.mp4");
            EXPECT_EQ(r->header, std::string("Заголовок ") + id);
            EXPECT_EQ(r->text, std::string("Описание ") + id);
            EXPECT_EQ(r->size, 158);
            EXPECT_TRUE(u.stored(r->thumbnail) && u.stored(r->screenshot));
        }
        EXPECT_EQ(u.ctx().findEpisode("n2")->pk, "12") << "a text pk stays text";
        // Read from the stored file, not from memory: accepting the offer has already saved the
        // library with the last new id in it.
        EXPECT_NE(u.app.readStoredFile("lumetta.settings")->find("\"n3\""), std::string::npos);
        EXPECT_TRUE(u.ctx().needUpdatePage);
        EXPECT_FALSE(u.ctx().is_updating);
        for (const char* id : {"x1", "x2", "x3", "x4", "x5"}) EXPECT_FALSE(u.ctx().findEpisode(id)) << id;
    }
}

// The offer counts matching list entries, not distinct ids, so it says 2. Adding goes by id: one
// record results, and one pair of pictures is fetched instead of two.
TEST(CatalogueUpdate, TheSameNewIdTwiceCountsTwoAndAddsOne) {
    ContentServer server;
    server.setList(list({item("twice", "5"), item("twice", "5")}));
    Update u(server);
    ASSERT_TRUE(u.automatic());
    EXPECT_EQ(u.alertMessage(), "Новых серий: 2. Добавить их в каталог?");
    ASSERT_TRUE(u.accept());
    const auto ids = u.ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), "twice"), 1);
    EXPECT_EQ(server.pictureTargets().size(), 2u);
}

TEST(CatalogueUpdate, AnEpisodeWhosePicturesArePresentIsAddedWithoutDownloads) {
    ContentServer server;
    server.setList(list({item("ready", "8")}));
    Update u(server);
    // The names have to follow the app's own pattern of id, language and kind of picture, because
    // the update looks for a picture under that name before it asks the server. With both in place
    // the offer still appears, but accepting it needs no request.
    u.app.writeStoredFile("ready.ru.thumbnail.png", pngBytes());
    u.app.writeStoredFile("ready.ru.screenshot.png", pngBytes());
    ASSERT_TRUE(u.automatic());
    ASSERT_TRUE(u.accept());
    EXPECT_TRUE(u.ctx().findEpisode("ready"));
    EXPECT_TRUE(server.pictureTargets().empty());
}

// A known id is never offered again, yet its pk is replaced by the one in the list. The change is
// made in memory only and reaches the file with the next save, whatever causes that save.
TEST(CatalogueUpdate, AKnownEpisodeTakesTheServersNewPkAndKeepsItInTheNextSave) {
    ContentServer server;
    server.setList(list({R"({"id":"lost_lamp","pk":"p 77","language":"ru","device":"iPad","title":"t","description":"d"})"}));
    Update u(server);
    ASSERT_TRUE(u.automatic());
    EXPECT_FALSE(u.app.openAlert());
    EXPECT_EQ(u.ctx().findEpisode("lost_lamp")->pk, "p 77");
    EXPECT_EQ(u.ctx().findEpisode("lost_lamp")->pkText(), "p 77");
    EXPECT_EQ(u.app.readStoredFile("lumetta.settings")->find("p 77"), std::string::npos) << "not saved by the update";
    u.ctx().library->save_settings(); // any later save carries it
    EXPECT_NE(u.app.readStoredFile("lumetta.settings")->find("p 77"), std::string::npos);
}

// The address is built from the pk, not the id. Each "/" becomes %2F and "?" becomes %3F, so the
// pk can neither add path segments nor start a query. The server records targets before decoding
// them, which is why the encoded form can be compared here.
TEST(CatalogueUpdate, ThePkGoesIntoThePictureAddressAsOnePathSegment) {
    ContentServer server;
    server.setList(list({R"({"id":"odd","pk":"a/../b?c","language":"ru","device":"iPad","title":"t","description":"d"})"}));
    Update u(server);
    ASSERT_TRUE(u.automatic());
    ASSERT_TRUE(u.accept());
    EXPECT_EQ(server.pictureTargets(),
              (std::vector<std::string>{"/lumetta/a%2F..%2Fb%3Fc/thumbnail", "/lumetta/a%2F..%2Fb%3Fc/screenshot"}));
}

TEST(CatalogueUpdate, APictureThatKeepsFailingLeavesItsEpisodeOutAndTheUpdateEndsNormally) {
    struct Case {
        const char* what;
        ContentServer::Answer answer;
    };
    // The second case answers with status 200, so it shows that a good status alone does not make
    // a body acceptable as a picture.
    for (const Case& c : {Case{"404", {.status = 404, .body = "Not found", .type = "text/plain"}},
                          Case{"200 with an HTML page", {.status = 200, .body = "<html>error</html>", .type = "text/html"}}}) {
        SCOPED_TRACE(c.what);
        ContentServer server;
        // The second episode shows that a failing picture holds up neither the rest of the queue
        // nor the end of the update.
        server.setList(list({item("broken", "1"), item("fine", "2")}));
        server.script("/lumetta/1/thumbnail", c.answer);
        Update u(server);
        ASSERT_TRUE(u.automatic());
        ASSERT_TRUE(u.accept());

        // Three attempts in all, counting the first, and then the picture is given up.
        EXPECT_EQ(server.count("/lumetta/1/thumbnail"), 3);
        EXPECT_EQ(server.count("/lumetta/1/screenshot"), 1) << "tried in between, and kept";
        EXPECT_FALSE(u.ctx().findEpisode("broken"));
        EXPECT_TRUE(u.ctx().findEpisode("fine"));
        EXPECT_FALSE(u.stored("broken.ru.thumbnail.png")) << "nothing is kept under the picture's name";
        EXPECT_TRUE(u.stored("broken.ru.screenshot.png"));
        // No file with the temporary suffix may be left anywhere below the documents directory
        // after the failed attempts.
        for (const auto& name : filesIn(u.app.documentsDir()))
            EXPECT_EQ(name.find(".download"), std::string::npos) << name;
        EXPECT_FALSE(u.ctx().is_updating);
        EXPECT_TRUE(u.ctx().needUpdatePage);

        // The next update that offers it fetches only what is missing.
        server.script("/lumetta/1/thumbnail", {.status = 200, .body = pngBytes()});
        ASSERT_TRUE(u.button());
        // One, not two: "fine" was added the first time and is now a known episode.
        EXPECT_EQ(u.alertMessage(), "Новых серий: 1. Добавить их в каталог?");
        ASSERT_TRUE(u.accept());
        EXPECT_TRUE(u.ctx().findEpisode("broken"));
        // Still the single request from the first update: the stored screenshot is reused and only
        // the thumbnail is fetched.
        EXPECT_EQ(server.count("/lumetta/1/screenshot"), 1);
    }
}

// One rule for the ids, at the update and at the next start alike: an id the app can keep
// (any UTF-8 text without control characters whose file-name stem fits) is taken with its files
// under encoded names inside the documents directory, and read back at the next start; any
// other is refused with a line and never stored. No file outside the documents is touched.
TEST(CatalogueUpdate, IdsAreTakenUnderEncodedNamesOrRefusedAndTheNextStartAgrees) {
    struct Case {
        std::string id;
        const char* stem; // null: refused
    };
    // The stem is the id with its bytes percent-encoded where needed: "ё" is the bytes D1 91 and
    // becomes %D1%91. Dots stay as they are inside a longer id, since the encoded slashes already
    // make "..%2F..%2Fx" a single file name, but an id made only of dots has them encoded too. "%"
    // itself becomes %25, so an id that looks encoded cannot collide with one that is.
    const Case cases[] = {
        {"серия_7", "%D1%81%D0%B5%D1%80%D0%B8%D1%8F_7"},
        {"episode 8", "episode%208"},
        {"ep+9", "ep%2B9"},
        {"#-x", "%23-x"},
        {"../../x", "..%2F..%2Fx"},
        {"/abs", "%2Fabs"},
        {"..", "%2E%2E"},
        {".", "%2E"},
        {"a\\b", "a%5Cb"},
        {"100%", "100%25"},
        {std::string(90, 'a'), nullptr},   // set below: a long plain id keeps its plain name
        {std::string(200, 'b'), nullptr},
        {std::string(201, 'c'), nullptr},  // refused: the stem would not fit
        {std::string(34, 'z') + "ё", nullptr},
        {"", nullptr},
        {std::string("x\0y", 3), nullptr},
        {"new\nline", nullptr},
        {"del\x7f", nullptr},
        {"c1\xc2\x85", nullptr},            // U+0085, a control character
    };
    std::map<std::string, std::string> stems; // id -> expected stem
    for (const auto& c : cases)
        if (c.stem) stems[c.id] = c.stem;
    // These three are null in the table but are taken, so they are added here. That makes 13 taken
    // and 6 refused out of 19. The 200 and 201 byte ids stand on either side of the length limit.
    stems[std::string(90, 'a')] = std::string(90, 'a');
    stems[std::string(200, 'b')] = std::string(200, 'b');
    stems[std::string(34, 'z') + "ё"] = std::string(34, 'z') + "%D1%91";

    // The process id keeps parallel runs apart, and remove_all clears what an earlier process with
    // the same id may have left.
    fs::path root = fs::temp_directory_path() / ("lumetta-hostile-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // The documents directory lies one level below root, and filesIn() looks at root, so a file
    // written beside docs shows up in the comparison as well.
    fs::create_directories(root / "docs");
    std::ofstream(root / "x") << "keep";
    std::ofstream(root / "abs") << "keep";

    ContentServer server;
    nlohmann::json items = nlohmann::json::array();
    int pk = 100;
    for (const auto& c : cases)
        items.push_back({{"id", c.id}, {"pk", pk++}, {"language", "ru"}, {"device", "iPad"}, {"title", "t"}, {"description", "d"}});
    // With ensure_ascii off, the Cyrillic ids travel as raw UTF-8. The replace handler keeps
    // dump() from throwing on malformed bytes.
    server.setList(items.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    std::set<std::string> taken;
    {
        // The inner scope ends this app before the restarts below open the same directory.
        Update u(server, 1280, 800, (root / "docs").string());
        ASSERT_TRUE(u.automatic());
        // Taken with the offer open, after the start has written its own files, so the difference
        // to the later listing is what accepting the offer did.
        const auto before = filesIn(root);
        // The refused ids are already left out of the count: 13, not 19.
        EXPECT_EQ(u.alertMessage(), "Новых серий: " + std::to_string(stems.size()) + ". Добавить их в каталог?");
        ASSERT_TRUE(u.accept());
        auto after = filesIn(root);
        // Each earlier name is struck from the new listing. A failed erase means that a file has
        // vanished, and what remains at the end is exactly the set of new files, 13 pairs.
        for (const auto& name : before) EXPECT_TRUE(after.erase(name)) << "deleted: " << name;
        std::set<std::string> expected;
        for (const auto& [id, stem] : stems) {
            expected.insert("docs/" + stem + ".ru.thumbnail.png");
            expected.insert("docs/" + stem + ".ru.screenshot.png");
            EXPECT_TRUE(u.ctx().findEpisode(id)) << id;
        }
        EXPECT_EQ(after, expected);
        int refused = 0;
        // One line for each refused id, 6 in all. Accepting the offer must not report them a
        // second time.
        for (const auto& line : u.app.consoleLines()) refused += line.find("недопустимый id") != std::string::npos;
        EXPECT_EQ(refused, static_cast<int>(std::size(cases) - stems.size()));
        // Holds the seeded ids as well as the new ones, since a restart has to bring back both.
        for (const auto& id : u.ids()) taken.insert(id);
    }
    // The next start keeps every one of them: none is set aside, none offered again.
    server.setList(items.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    // Two rounds, so that whatever the first restart leaves on disk is read once more.
    for (int start = 0; start < 2; ++start) {
        Update u(server, 1280, 800, (root / "docs").string());
        EXPECT_FALSE(u.app.containsText("не используется"));
        const auto ids = u.ids();
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), taken);
        // The sets above would hide a repeated id; equal sizes rule that out.
        EXPECT_EQ(ids.size(), taken.size());
        ASSERT_TRUE(u.automatic());
        EXPECT_FALSE(u.app.openAlert()) << "nothing is new the second time";
    }
    fs::remove_all(root);
}

TEST(CatalogueUpdate, ItemsWithWrongTypesAreSkippedOneByOne) {
    ContentServer server;
    // Seven entries with one flaw each: not an object, a number as id, a boolean pk, an array as
    // title, a null description, a number as language, and no description at all. The eighth is
    // valid and comes last, so it is reached only if the bad ones are skipped singly and do not
    // end the reading.
    server.setList(R"([
        "not an object",
        {"id":7,"pk":1,"language":"ru","device":"iPad","title":"t","description":"d"},
        {"id":"a","pk":true,"language":"ru","device":"iPad","title":"t","description":"d"},
        {"id":"b","pk":2,"language":"ru","device":"iPad","title":["t"],"description":"d"},
        {"id":"c","pk":3,"language":"ru","device":"iPad","title":"t","description":null},
        {"id":"d","pk":4,"language":1,"device":"iPad","title":"t","description":"d"},
        {"id":"e","pk":5,"language":"ru","device":"iPad","title":"t"},
        {"id":"good","pk":6,"language":"ru","device":"iPad","title":"t","description":"d"}
    ])");
    Update u(server);
    ASSERT_TRUE(u.automatic());
    EXPECT_EQ(u.alertMessage(), "Новых серий: 1. Добавить их в каталог?");
    int skipped = 0;
    // rfind with position 0 tests for a prefix, so only lines that begin with this text are
    // counted.
    for (const auto& line : u.app.consoleLines()) skipped += line.rfind("[Update] элемент списка ", 0) == 0;
    EXPECT_EQ(skipped, 7);
    ASSERT_TRUE(u.accept());
    EXPECT_TRUE(u.ctx().findEpisode("good"));
    EXPECT_FALSE(u.ctx().findEpisode("a"));
}

// These bodies arrive with status 200, so an unreadable or cut-off one is treated as a list with
// no items, without an error alert. It also counts as the first list of the run, as
// not_first_update shows, and the six seeded episodes stay as they were.
TEST(CatalogueUpdate, ABodyThatIsNoListIsLikeNothingNew) {
    for (const char* body : {"", "{}", "[]", "not json", "[1,2"}) {
        ContentServer server;
        server.setList(body);
        Update u(server);
        ASSERT_TRUE(u.automatic()) << body;
        EXPECT_FALSE(u.app.openAlert()) << body;
        EXPECT_TRUE(u.ctx().not_first_update) << body;
        EXPECT_EQ(u.ids().size(), 6u);
    }
}

TEST(CatalogueUpdate, CancelOrTheBackKeyStoresNothingAndTheNextUpdateOffersTheSame) {
    struct Case {
        bool dismiss;
        const char* line;
    };
    for (const Case c : {Case{false, "pressed Cancel"}, Case{true, "pressed hardware Cancel"}}) {
        ContentServer server;
        server.setList(list({item("later", "9")}));
        Update u(server);
        ASSERT_TRUE(u.automatic());
        // Read while the offer is open, for a byte comparison after the answer: declining must not
        // even rewrite the library with different content.
        const auto library = u.app.readStoredFile("lumetta.settings");
        if (c.dismiss) u.app.dismissAlert();
        else u.app.answerAlert(2);
        u.app.advance(100);
        EXPECT_TRUE(u.app.containsLine(c.line));
        EXPECT_FALSE(u.ctx().is_updating);
        EXPECT_FALSE(u.ctx().findEpisode("later"));
        EXPECT_EQ(u.app.readStoredFile("lumetta.settings"), library);
        EXPECT_TRUE(server.pictureTargets().empty());

        ASSERT_TRUE(u.button());
        // A declined episode is not remembered, so the same offer comes back. This alert appears
        // although a list was already read in this run.
        EXPECT_EQ(u.alertMessage(), "Новых серий: 1. Добавить их в каталог?");
    }
}

TEST(CatalogueUpdate, ASecondUpdateWhileOneRunsIsRefusedWithALine) {
    ContentServer server;
    server.setList(list({item("later", "9")}));
    Update u(server);
    ASSERT_TRUE(u.automatic());
    // The offer still open keeps is_updating on, so this call meets a running update.
    u.ctx().dispatcher->rebuild("update");
    u.app.advance(100);
    EXPECT_TRUE(u.app.containsLine("[Update] процесс обновления..."));
    // The refusal comes before any network use: the server has seen only the first update's list
    // request.
    EXPECT_EQ(server.count("/lumetta/"), 1);
}

TEST(CatalogueUpdate, TheUpdateButtonTurnsOneWholeTurnAtATimeForwardsThenBack) {
    ContentServer server;
    server.setList(list({item("later", "9")}));
    Update u(server);
    ASSERT_TRUE(u.automatic()); // the offer is open: the update still runs
    // The turn is applied to the object named "update" below rootGroup, so a plain rectangle can
    // stand in for the catalogue's button.
    auto button = u.app.ctx().platform.display.newRect(40, 40);
    button->setName("update");
    u.ctx().rootGroup->insert(button);

    u.app.advance(20); // the next frame starts the turn
    u.app.advance(490);
    // Halfway through a turn of 1000 ms. The tolerance allows for frames that do not fall exactly
    // on 500 ms; the end of the turn at 490 + 510 = 1000 ms is checked tightly.
    EXPECT_NEAR(button->rotation(), 180, 12);
    u.app.advance(510);
    EXPECT_NEAR(button->rotation(), 360, 0.001);
    u.app.advance(500);
    EXPECT_EQ(u.ctx().catalogueUpdate->turnTarget(), 0) << "then one turn back";
    EXPECT_NEAR(button->rotation(), 180, 12);

    u.app.answerAlert(2);
    // Longer than one whole turn, so a turn under way when the offer is declined can finish before
    // the resting angle is read.
    u.app.advance(1100);
    const double resting = button->rotation();
    u.app.advance(1000);
    EXPECT_EQ(button->rotation(), resting) << "no turn once the update has ended";
}

// The catalogue's twenty-minute reset cancels the turn with every stashed move and brings it to
// its end; the update goes on (its offer is open), and so does the turning.
TEST(CatalogueUpdate, TheCataloguesResetLeavesTheButtonTurning) {
    ContentServer server;
    server.setList(list({item("later", "9")}));
    Update u(server);
    ASSERT_TRUE(u.automatic());
    u.ctx().dispatcher->rebuild("store"); // its tick starts now
    // Stops 300 ms before the reset. The next 400 ms cross it and end 100 ms after it, and the
    // angle must change again in the 300 ms that follow. The offer stays unanswered throughout,
    // which keeps the update running.
    u.app.advance(1201 * 1000.0 - 300);
    auto button = Screen::getObject(u.ctx().rootGroup, "update");
    ASSERT_TRUE(button);
    u.app.advance(400); // the reset at tick 1201 cuts a turn short
    const double afterReset = button->rotation();
    u.app.advance(300);
    EXPECT_NE(button->rotation(), afterReset);
}

// The update ended (its offer declined) a moment before the reset: the turn still under way is
// brought to its end, so the button rests square, not where the reset caught it.
TEST(CatalogueUpdate, AResetJustAfterTheUpdateEndedLeavesTheButtonAtRest) {
    ContentServer server;
    server.setList(list({item("later", "9")}));
    Update u(server);
    ASSERT_TRUE(u.automatic());
    u.ctx().dispatcher->rebuild("store"); // its tick starts now
    // Leaves 500 ms until the reset. The offer is declined here, and after 200 ms more there are
    // still 300 ms to go, so the reset catches the turn before it can end by itself.
    u.app.advance(1201 * 1000.0 - 500);
    auto button = Screen::getObject(u.ctx().rootGroup, "update");
    ASSERT_TRUE(button);
    u.app.answerAlert(2); // declined: the update ends with a turn under way
    u.app.advance(200);
    // A precondition of the test: if the button were already at rest, the check at the end would
    // pass without the reset having done anything.
    ASSERT_GT(std::fmod(button->rotation(), 360.0), 1.0) << "the last turn is still under way";
    u.app.advance(1500); // the reset at tick 1201 falls inside that turn
    const double rest = std::fmod(button->rotation(), 360.0);
    // A finished turn may stand at 0 or at 360, and rounding can leave it a hair below 360, which
    // fmod does not fold to 0. Both ends therefore count as square.
    EXPECT_TRUE(rest < 1e-6 || rest > 360 - 1e-6) << button->rotation();
}

} // namespace
} // namespace lumetta::testing
