// The library store: seeding on a first start, reading it back, the order of a save, the file
// services, and the backup-exclusion runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "AppHarness.h"
#include "library/Library.h"
#include "screens/ScreensContext.h"
#include "shell/LocalFs.h"
#include "shell/Screen.h"
#include "shell/Texts.h"

namespace {

using lumetta::EpisodeRecord;
using lumetta::Library;
using lumetta::testing::AppHarness;

EpisodeRecord record(const std::string& id, bool isNew = false, bool downloaded = false, bool favourite = false) {
    EpisodeRecord r;
    r.id = id;
    r.pk = 1;
    r.thumbnail = id + ".ru.thumbnail.png";
    r.screenshot = id + ".ru.screenshot.png";
    r.videoFile = id + ".ru.mp4";
    r.is_new = isNew;
    r.is_downloaded = downloaded;
    r.is_favourite = favourite;
    return r;
}

nlohmann::json storedLibrary(const AppHarness& app) {
    return nlohmann::json::parse(app.readStoredFile("lumetta.settings").value_or(""), nullptr, false);
}

std::vector<std::string> ids(const std::vector<EpisodeRecord>& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.id);
    return out;
}

struct SeedCase {
    int screenLong, screenShort;
};

class FirstStart : public ::testing::TestWithParam<SeedCase> {};

TEST_P(FirstStart, SeedsSixEpisodesWithTheirPicturesAndSavesOnce) {
    AppHarness app({.screenLong = GetParam().screenLong, .screenShort = GetParam().screenShort});
    app.start();
    EXPECT_TRUE(app.containsLine("[Settings] инициализация"));
    EXPECT_EQ(app.countLines("[Settings] сохранено"), 1u);

    const auto& stash = *app.ctx().mediaStash;
    ASSERT_EQ(stash.size(), 6u);
    auto& texts = *app.ctx().T;
    for (int i = 1; i <= 6; ++i) {
        const EpisodeRecord& r = stash[i - 1];
        EXPECT_EQ(r.id, texts.text("m_id", "ru", i));
        EXPECT_EQ(r.header, texts.text("m_zag", "ru", i));
        EXPECT_EQ(r.pk, i);
        EXPECT_FALSE(r.is_downloaded || r.is_new || r.is_favourite || r.now_downloading);
        EXPECT_TRUE(app.readStoredFile(r.thumbnail)) << r.thumbnail;
        EXPECT_TRUE(app.readStoredFile(r.screenshot)) << r.screenshot;
    }
    for (const char* badge : {"love", "pick", "new"})
        EXPECT_TRUE(app.readStoredFile(std::string("lumetta.ru.") + badge + ".png")) << badge;

    const auto stored = storedLibrary(app);
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 6u);
    const std::set<std::string> keys = {"id",     "pk",           "thumbnail",       "screenshot",
                                        "header", "text",         "is_downloaded",   "now_downloading",
                                        "is_favourite", "is_new", "video",           "size"};
    std::set<std::string> storedKeys;
    for (const auto& [key, value] : stored[0].items()) storedKeys.insert(key);
    EXPECT_EQ(storedKeys, keys);
    EXPECT_EQ(stored[0]["video"], (nlohmann::json{{"file", stash[0].id + ".ru.mp4"}}));
    EXPECT_EQ(stored[0]["size"], 158);
    // 158, not 158.0: the JSON value compares equal either way, its type does not.
    EXPECT_TRUE(stored[0]["size"].is_number_integer());
    const std::string file = app.readStoredFile("lumetta.settings").value_or("");
    EXPECT_NE(file.find("\"size\":158"), std::string::npos);
    EXPECT_EQ(file.find("\"size\":158."), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Profiles, FirstStart, ::testing::Values(SeedCase{1280, 800}, SeedCase{854, 480}));

TEST(OpenLibrary, AStoredEmptyArrayIsAnEmptyLibraryNotASeed) {
    AppHarness app;
    app.writeStoredFile("lumetta.settings", "[]");
    app.start();
    EXPECT_TRUE(app.ctx().mediaStash->empty());
    EXPECT_TRUE(app.containsLine("[Settings] загруженo"));
    EXPECT_FALSE(app.containsLine("[Settings] инициализация"));
    EXPECT_FALSE(app.containsLine("[Settings] сохранено"));
}

// A library that does not decode, or in which no record can be used, is seeded anew; what was
// there is kept as "lumetta.settings.damaged" first, so the user's list is never lost.
TEST(OpenLibrary, AnUndecodableLibraryIsKeptAsideThenSeeded) {
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"truncated", "[{\"id\": "},
        {"empty", ""},
        {"mis-encoded", "[{\"id\": \"\xc3\x28\"}]"},
        {"not a list", "{\"id\": \"ep1\"}"},
        {"no record decodes", "[1,\"x\",null,{\"id\":5}]"},
        {"nested 300,000 levels", std::string(300000, '[') + std::string(300000, ']')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness app;
        app.writeStoredFile("lumetta.settings", c.text);
        app.start();
        EXPECT_TRUE(app.containsLine("[Settings] инициализация"));
        EXPECT_EQ(storedLibrary(app).size(), 6u);
        EXPECT_EQ(app.readStoredFile("lumetta.settings.damaged"), c.text);
    }
}

// A library file that is there but cannot be read is not written over: the app runs on the
// seeded library in memory and says that it cannot save.
TEST(OpenLibrary, AnUnreadableLibraryIsNotWrittenOver) {
    AppHarness app;
    std::filesystem::create_directories(app.documentsDir() + "/lumetta.settings/inside");
    app.start();
    EXPECT_TRUE(app.containsText("[localfs] не удалось прочитать lumetta.settings"));
    EXPECT_EQ(app.ctx().mediaStash->size(), 6u);
    EXPECT_TRUE(app.containsLine("[Settings] Не удалось сохранить!"));
    EXPECT_TRUE(std::filesystem::is_directory(app.documentsDir() + "/lumetta.settings/inside"));
}

// A record that does not decode (a number as text, null, a missing key, a key beyond a 64-bit
// integer) or whose names could build a path out of the documents directory is said on the
// console and kept aside: not in the library, never used for a path, but written back as it
// was at every save, so nothing of the user's file is lost.
TEST(OpenLibrary, RecordsThatCannotBeUsedAreKeptInTheFileButNotUsed) {
    const auto good = record("ep1").toJson();
    const auto with = [&](const char* key, nlohmann::json value) {
        auto j = good;
        j["id"] = "other";
        j[key] = std::move(value);
        return j;
    };
    auto noHeader = good;
    noHeader.erase("header");
    struct Case {
        const char* what;
        nlohmann::json item;
    };
    const Case cases[] = {
        {"id as a number", with("id", 5)},
        {"a flag as null", with("is_downloaded", nullptr)},
        {"a missing key", noHeader},
        {"pk beyond a 64-bit integer", with("pk", 1e300)},
        {"an id that climbs out", with("id", "../../etc")},
        {"a thumbnail that climbs out", with("thumbnail", "../lumetta.sounds")},
        {"a video in another directory", with("video", {{"file", "/tmp/x.mp4"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness app;
        auto waiting = good;
        waiting["now_downloading"] = true; // so the start saves
        app.writeStoredFile("lumetta.settings", nlohmann::json::array({waiting, c.item}).dump());
        app.start();
        EXPECT_TRUE(app.containsText("[Settings] запись 2 не используется"));
        EXPECT_EQ(ids(*app.ctx().mediaStash), std::vector<std::string>{"ep1"});
        const auto stored = storedLibrary(app);
        ASSERT_EQ(stored.size(), 2u);
        EXPECT_EQ(stored[1], c.item);
        EXPECT_FALSE(app.readStoredFile("lumetta.settings.damaged"));
    }
}

// The phones' card writes the library as it stands, without ordering it: the records kept aside
// must come back in that write too, or a card's opening would erase them.
TEST(OpenLibrary, AnUnorderedWriteKeepsTheRecordsKeptAside) {
    AppHarness app;
    auto good = record("ep1").toJson();
    auto unusable = good;
    unusable["id"] = 5;
    app.writeStoredFile("lumetta.settings", nlohmann::json::array({good, unusable}).dump());
    app.start();
    app.ctx().mediaStash->front().is_new = true;
    ASSERT_TRUE(app.ctx().library->writeUnordered());
    const auto stored = storedLibrary(app);
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0]["is_new"], true);
    EXPECT_EQ(stored[1], unusable);
}

// Numbers beyond what the record holds are never cast blindly: a size no file could have is
// the seed's 158, and a whole pk keeps its digits.
TEST(OpenLibrary, OutOfRangeNumbersAreClampedOrKeptExact) {
    struct Case {
        const char* pk;
        const char* size;
        const char* storedPk;
        const char* storedSize;
    };
    const Case cases[] = {
        {"3", "1e300", "3", "158"},
        {"3", "-5", "3", "158"},
        {"18446744073709551615", "158", "18446744073709551615", "158"},
        {"9223372036854775807", "2048", "9223372036854775807", "2048"},
        {"4.0", "158.5", "4.0", "158.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pk + std::string(" ") + c.size);
        auto item = record("ep1").toJson();
        item["now_downloading"] = true;
        std::string text = item.dump();
        const auto replace = [&](const std::string& from, const std::string& to) { text.replace(text.find(from), from.size(), to); };
        replace("\"pk\":1", std::string("\"pk\":") + c.pk);
        replace("\"size\":158", std::string("\"size\":") + c.size);
        AppHarness app;
        app.writeStoredFile("lumetta.settings", "[" + text + "]");
        app.start();
        ASSERT_EQ(app.ctx().mediaStash->size(), 1u);
        const auto stored = storedLibrary(app);
        EXPECT_EQ(stored[0]["pk"].dump(), c.storedPk);
        EXPECT_EQ(stored[0]["size"].dump(), c.storedSize);
    }
}

TEST(OpenLibrary, NowDownloadingIsClearedAndSavedAtOnce) {
    AppHarness app;
    auto waiting = record("ep1");
    waiting.now_downloading = true;
    app.writeStoredFile("lumetta.settings", nlohmann::json::array({waiting.toJson(), record("ep2").toJson()}).dump());
    app.start();
    EXPECT_FALSE(app.ctx().mediaStash->at(0).now_downloading);
    EXPECT_EQ(app.countLines("[Settings] сохранено"), 1u);
    EXPECT_EQ(storedLibrary(app)[0]["now_downloading"], false);
}

// One record the JSON reader refuses (a number no double holds, a text that is no UTF-8, a
// broken object) must not take the library with it: it is kept aside as it was, written back
// byte for byte at every save, and the other records load, at this start and the next.
TEST(OpenLibrary, ARecordTheJsonReaderRefusesIsKeptAsideAndTheRestLoads) {
    const auto text = [](const std::string& id, const std::string& from = {}, const std::string& to = {}) {
        auto item = record(id).toJson();
        item["now_downloading"] = true; // so the start saves
        std::string t = item.dump();
        if (!from.empty()) t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        const char* what;
        std::string element;
    };
    const Case cases[] = {
        {"pk beyond a double", text("ep3", "\"pk\":1", "\"pk\":1e400")},
        {"size beyond a double", text("ep3", "\"size\":158", "\"size\":-1e999")},
        {"a text that is no UTF-8", text("ep3", "\"text\":\"\"", "\"text\":\"\xff\"")},
        {"a broken object", text("ep3", ",\"pk\"", " \"pk\"")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = ::testing::TempDir() + "library-refused-record";
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        for (int start = 1; start <= 2; ++start) {
            AppHarness app({.documentsDir = dir});
            if (start == 1) app.writeStoredFile("lumetta.settings", "[" + text("ep1") + ",\n" + c.element + " , " + text("ep2") + "]");
            app.start();
            EXPECT_EQ(ids(*app.ctx().mediaStash), (std::vector<std::string>{"ep1", "ep2"})) << "start " << start;
            EXPECT_TRUE(app.containsLine("[Settings] запись " + std::string(start == 1 ? "2" : "3") +
                                         " не используется (не читается как JSON), она остаётся в файле как есть"));
            app.ctx().library->save_settings();
            EXPECT_NE(app.readStoredFile("lumetta.settings")->find(c.element), std::string::npos) << "written back as it was";
            EXPECT_FALSE(app.readStoredFile("lumetta.settings.damaged"));
            EXPECT_FALSE(app.containsText("повреждён"));
        }
        std::filesystem::remove_all(dir);
    }
}

// An episode marked downloaded whose video is not there as a file (a deletion or a cleaning
// that went no further than the file) is made available again at start, favourite cleared as a
// deletion clears it, and the library saved; one whose video is there stays as it was.
TEST(OpenLibrary, AnEpisodeMarkedDownloadedWithoutItsVideoIsOfferedAgain) {
    enum class Video { File, Missing, Directory };
    struct Case {
        const char* what;
        Video video;
        bool stays;
    };
    const Case cases[] = {
        {"video there", Video::File, true},
        {"video gone", Video::Missing, false},
        {"a directory in its place", Video::Directory, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness app;
        app.writeStoredFile("lumetta.settings",
                            nlohmann::json::array({record("ep1", false, true, true).toJson(), record("ep2").toJson()}).dump());
        if (c.video == Video::File) app.writeStoredFile("ep1.ru.mp4", "film");
        if (c.video == Video::Directory) std::filesystem::create_directories(app.documentsDir() + "/ep1.ru.mp4");
        app.start();
        const EpisodeRecord* ep1 = app.ctx().findEpisode("ep1");
        ASSERT_TRUE(ep1);
        EXPECT_EQ(ep1->is_downloaded, c.stays);
        EXPECT_EQ(ep1->is_favourite, c.stays);
        const std::string line = "[Settings] нет видеофайла ep1.ru.mp4: эпизод снова можно скачать";
        EXPECT_EQ(app.countLines(line), c.stays ? 0u : 1u);
        EXPECT_EQ(app.countLines("[Settings] сохранено"), c.stays ? 0u : 1u);
        EXPECT_EQ(storedLibrary(app).dump().find("\"is_downloaded\":true") != std::string::npos, c.stays);
    }
}

// The second start reads back what the first one seeded, in the same order, without seeding.
TEST(OpenLibrary, ASecondStartReadsTheSeededLibraryBack) {
    std::vector<std::string> first;
    const std::string dir = ::testing::TempDir() + "library-second-start";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        AppHarness app({.documentsDir = dir});
        app.start();
        app.advance(1000);
        first = ids(*app.ctx().mediaStash);
    }
    AppHarness app({.documentsDir = dir});
    app.start();
    app.advance(1000);
    EXPECT_TRUE(app.containsLine("[Settings] загруженo"));
    EXPECT_FALSE(app.containsLine("[Settings] инициализация"));
    EXPECT_FALSE(app.containsLine("[Settings] сохранено"));
    EXPECT_EQ(ids(*app.ctx().mediaStash), first);
    std::filesystem::remove_all(dir);
}

TEST(SortMedia, FavouritesThenDownloadedThenNewElseTheOrderStays) {
    struct Case {
        std::vector<EpisodeRecord> before;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        // N plain, K new, L downloaded, M downloaded and a favourite.
        {{record("N"), record("K", true), record("L", false, true), record("M", false, true, true)},
         {"M", "L", "K", "N"}},
        // The reverse of the saved order.
        {{record("plain"), record("new", true), record("downloaded", false, true), record("favourite", false, false, true)},
         {"favourite", "downloaded", "new", "plain"}},
        // Equals keep their relative order.
        {{record("a"), record("b", true), record("c"), record("d", true), record("e")}, {"b", "d", "a", "c", "e"}},
        {{}, {}},
    };
    for (auto c : cases) {
        Library::sort_media(c.before);
        EXPECT_EQ(ids(c.before), c.after);
    }
    // Any list comes out as the three stable partitions of the description would leave it.
    std::uint32_t seed = 7;
    const auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int round = 0; round < 200; ++round) {
        std::vector<EpisodeRecord> list;
        for (unsigned i = 0, n = next() % 40; i < n; ++i) {
            const unsigned flags = next();
            list.push_back(record(std::to_string(i), flags & 1, flags & 2, flags & 4));
        }
        auto expected = list;
        std::stable_partition(expected.begin(), expected.end(), [](const EpisodeRecord& r) { return r.is_new; });
        std::stable_partition(expected.begin(), expected.end(), [](const EpisodeRecord& r) { return r.is_downloaded; });
        std::stable_partition(expected.begin(), expected.end(), [](const EpisodeRecord& r) { return r.is_favourite; });
        Library::sort_media(list);
        ASSERT_EQ(ids(list), ids(expected)) << "round " << round;
    }
}

TEST(SaveSettings, WritesTheSortedListAndSaysWhenItCannot) {
    AppHarness app;
    app.writeStoredFile("lumetta.settings", "[]");
    app.start();
    auto& stash = *app.ctx().mediaStash;
    stash = {record("plain"), record("favourite", false, true, true)};
    app.ctx().library->save_settings();
    EXPECT_EQ(storedLibrary(app)[0]["id"], "favourite");

    app.ctx().localfs->setFaultHook([](lumetta::LocalFs::SaveStep) { return true; });
    stash.push_back(record("later"));
    app.ctx().library->save_settings();
    EXPECT_TRUE(app.containsLine("[Settings] Не удалось сохранить!"));
    EXPECT_EQ(storedLibrary(app).size(), 2u); // the last good file stays
    EXPECT_EQ(stash.size(), 3u);
}

class FileServices : public ::testing::Test {
protected:
    void SetUp() override {
        app.writeStoredFile("lumetta.settings", "[]");
        app.start();
    }
    Library& library() { return *app.ctx().library; }
    AppHarness app;
};

TEST_F(FileServices, ExistLooksOnlyWhenAsked) {
    app.writeStoredFile("here.png", "x");
    EXPECT_TRUE(library().exist("here.png"));
    EXPECT_FALSE(library().exist("here.png", platform::BaseDir::Documents, /*skip*/ true));
    EXPECT_FALSE(library().exist(std::nullopt));
    EXPECT_FALSE(library().exist("missing.png"));
    EXPECT_TRUE(library().exist("click.mp3", platform::BaseDir::Resources));
}

TEST_F(FileServices, CopyIsByteForByteAndQueuesTheTargetForBackup) {
    const std::string source = app.ctx().platform.files.path("click.mp3", platform::BaseDir::Resources);
    std::ifstream in(source, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(library().copyResourceFile("click.mp3", platform::BaseDir::Resources, "copy.mp3",
                                           platform::BaseDir::Documents));
    EXPECT_EQ(app.readStoredFile("copy.mp3"), bytes);
    EXPECT_EQ(app.ctx().backupList.back(), "copy.mp3");
}

TEST_F(FileServices, AFailedCopyIsSaidAndLeavesNoEmptyPicture) {
    EXPECT_FALSE(library().copyResourceFile("none.res", platform::BaseDir::Resources, "x.png",
                                            platform::BaseDir::Documents));
    EXPECT_TRUE(app.containsLine("read error!"));
    EXPECT_FALSE(app.readStoredFile("x.png"));

    EXPECT_FALSE(library().copyResourceFile("click.mp3", platform::BaseDir::Resources, "no/such/dir.png",
                                            platform::BaseDir::Documents));
    EXPECT_TRUE(app.containsLine("writeFileName open error!"));
    EXPECT_TRUE(app.ctx().backupList.empty());
}

TEST_F(FileServices, BackUpOffWithAnEmptyListIsDoneAtOnce) {
    const auto lines = app.consoleLines().size();
    EXPECT_TRUE(library().backUpOff());
    EXPECT_EQ(app.consoleLines().size(), lines);
    EXPECT_TRUE(app.ctx().timerBU.empty());
}

// One file that is never excluded: a hundred attempts, to the end of the list (where it is the
// only one), one more attempt, and the run ends; the name waits for the next save.
TEST_F(FileServices, AFileThatNeverSucceedsHoldsTheRunForAHundredTicks) {
    auto& files = app.backend().files();
    files.setExcludeFromBackupFails(true);
    const auto before = files.exclusions().size();
    app.ctx().backupList = {"stuck.png"};
    library().backUpOff();
    EXPECT_TRUE(app.containsLine("---------------- Start iCloud backup ----------------"));

    app.advance(101 * Library::kBackupTickMs);
    EXPECT_EQ(files.exclusions().size() - before, 101u);
    EXPECT_FALSE(app.containsLine("-------------------- End backup ---------------------"));
    app.advance(Library::kBackupTickMs);
    EXPECT_TRUE(app.containsLine("-------------------- End backup ---------------------"));
    app.advance(10 * Library::kBackupTickMs);
    EXPECT_EQ(files.exclusions().size() - before, 101u);
    EXPECT_EQ(app.ctx().backupList, std::vector<std::string>{"stuck.png"});
    EXPECT_TRUE(app.ctx().timerBU.empty());
}

TEST_F(FileServices, TheFileAfterAStuckOneGetsItsTurnAndAScreenChangeDoesNotStopIt) {
    auto& files = app.backend().files();
    files.setExcludeFromBackupFails(true);
    app.ctx().backupList = {"stuck.png", "good.png"};
    library().backUpOff();
    app.advance(100 * Library::kBackupTickMs);
    EXPECT_EQ(app.ctx().backupList, (std::vector<std::string>{"good.png", "stuck.png"}));
    files.setExcludeFromBackupFails(false);
    app.ctx().rootGroup = app.ctx().screen->empty(); // a screen change between ticks
    app.advance(2 * Library::kBackupTickMs);
    EXPECT_TRUE(app.containsLine("OK:  good.png"));
    EXPECT_TRUE(app.containsLine("OK:  stuck.png"));
    app.advance(Library::kBackupTickMs);
    EXPECT_TRUE(app.containsLine("-------------------- End backup ---------------------"));
}

} // namespace
