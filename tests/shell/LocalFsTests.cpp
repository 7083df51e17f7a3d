// Stored tables: what comes back from a file, and what a failed or interrupted save leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/headless/FakeFiles.h"
#include "shell/LocalFs.h"

namespace {

namespace fs = std::filesystem;
using lumetta::LocalFs;

class LocalFsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("localfs-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        files = std::make_unique<platform::headless::FakeFiles>(dir.string(), dir.string(), dir.string());
        console.setEcho(false);
        console.setKeepLines(true);
        localfs = std::make_unique<LocalFs>(*files, &console);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    bool loggedWith(const std::string& text) const {
        for (const auto& line : console.lines())
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

    fs::path dir;
    platform::Console console;
    std::unique_ptr<platform::headless::FakeFiles> files;
    std::unique_ptr<LocalFs> localfs;
};

TEST_F(LocalFsTest, MissingFileIsNoneAndCreatesNothing) {
    EXPECT_FALSE(localfs->loadTable("lumetta.sounds"));
    EXPECT_FALSE(fs::exists(dir / "lumetta.sounds"));
}

TEST_F(LocalFsTest, EmptyOrDamagedFileIsNone) {
    for (const char* text : {"", "{", "[1, 2", "not json", "{\"isMusic\": tru}"}) {
        write("t.json", text);
        EXPECT_FALSE(localfs->loadTable("t.json")) << "content: " << text;
    }
}

TEST_F(LocalFsTest, EmptyArrayIsATableNotNone) {
    write("lumetta.settings", "[]");
    auto table = localfs->loadTable("lumetta.settings");
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->is_array());
    EXPECT_TRUE(table->empty());
}

TEST_F(LocalFsTest, RussianTextReadsBackIdentical) {
    const nlohmann::json table = {{"header", "Лумета и ёжик «в тумане» — №1"}, {"n", 158}};
    ASSERT_TRUE(localfs->saveTable(table, "t.json"));
    EXPECT_EQ(localfs->loadTable("t.json"), table);
}

TEST_F(LocalFsTest, NoTableOrNoNameLeavesTheOldFile) {
    write("t.json", "[1]");
    EXPECT_FALSE(localfs->saveTable(nlohmann::json(), "t.json"));
    EXPECT_FALSE(localfs->saveTable(nlohmann::json::array(), ""));
    EXPECT_EQ(read("t.json"), "[1]");
}

TEST_F(LocalFsTest, ATargetThatCannotBeReplacedFailsTheSave) {
    fs::create_directories(dir / "t.json" / "inside");
    EXPECT_FALSE(localfs->saveTable(nlohmann::json::array(), "t.json"));
    EXPECT_TRUE(fs::is_directory(dir / "t.json"));
    EXPECT_FALSE(fs::exists(dir / "t.json.tmp"));
}

// Whichever step breaks, the old table stays readable and nothing half-written is left beside it.
TEST_F(LocalFsTest, InterruptedSaveLeavesTheOldFileReadable) {
    for (auto step : {LocalFs::SaveStep::Open, LocalFs::SaveStep::Write, LocalFs::SaveStep::Sync,
                      LocalFs::SaveStep::Rename}) {
        write("lumetta.settings", "[{\"id\": \"old\"}]");
        localfs->setFaultHook([step](LocalFs::SaveStep s) { return s == step; });
        EXPECT_FALSE(localfs->saveTable(nlohmann::json::array({{{"id", "new"}}}), "lumetta.settings"))
            << "step " << static_cast<int>(step);
        auto table = localfs->loadTable("lumetta.settings");
        ASSERT_TRUE(table);
        EXPECT_EQ((*table)[0]["id"], "old");
        EXPECT_FALSE(fs::exists(dir / "lumetta.settings.tmp"));
    }
    localfs->setFaultHook({});
    EXPECT_TRUE(localfs->saveTable(nlohmann::json::array({{{"id", "new"}}}), "lumetta.settings"));
    EXPECT_EQ((*localfs->loadTable("lumetta.settings"))[0]["id"], "new");
}

// A table that is there but cannot be read (a directory in its place, a pipe, no permission,
// a failing disk) gives none with a console line instead of aborting the app, and is never
// written over: the owner runs on its defaults and its saves fail for the rest of the run.
TEST_F(LocalFsTest, AnUnreadableTableIsNoneAndIsNotWrittenOver) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        bool needsNonRoot = false;
    };
    const Case cases[] = {
        {"a directory", [](const fs::path& p) { fs::create_directories(p / "inside"); }},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }},
        {"an I/O error", [this](const fs::path& p) {
             std::ofstream(p) << "{\"isMusic\": false}";
             localfs->setReadFaultHook([](const std::string& name) { return name == "lumetta.sounds"; });
         }},
        {"no permission", [](const fs::path& p) {
             std::ofstream(p) << "{\"isMusic\": false}";
             fs::permissions(p, fs::perms::none);
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsNonRoot && ::geteuid() == 0) continue; // root reads whatever the mode says
        fs::remove_all(dir / "lumetta.sounds");
        localfs = std::make_unique<LocalFs>(*files, &console);
        c.make(dir / "lumetta.sounds");
        const auto before = fs::status(dir / "lumetta.sounds").type();

        EXPECT_FALSE(localfs->loadTable("lumetta.sounds"));
        EXPECT_EQ(localfs->readTable("lumetta.sounds").found, LocalFs::Found::Unreadable);
        EXPECT_TRUE(loggedWith("[localfs] не удалось прочитать lumetta.sounds"));
        EXPECT_FALSE(localfs->saveTable({{"isMusic", true}}, "lumetta.sounds"));
        EXPECT_EQ(fs::status(dir / "lumetta.sounds").type(), before);
        EXPECT_FALSE(fs::exists(dir / "lumetta.sounds.damaged"));
        fs::permissions(dir / "lumetta.sounds", fs::perms::owner_all, fs::perm_options::add);
    }
}

// A table that was there but did not decode is moved aside once as NAME.damaged (replacing an
// older copy) before the first save writes over it; later saves write as usual.
TEST_F(LocalFsTest, ADamagedTableIsKeptAsideOnceBeforeItIsWrittenOver) {
    const std::string deep = std::string(300000, '[') + std::string(300000, ']');
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"empty", ""},
        {"truncated", "[{\"id\": \"ep1\", \"header\": \"Лум"},
        {"mis-encoded", "[{\"id\": \"\xff\xfe\"}]"},
        {"nested too deep", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write("lumetta.settings.damaged", "an older copy");
        write("lumetta.settings", c.text);
        localfs = std::make_unique<LocalFs>(*files, &console);
        EXPECT_EQ(localfs->readTable("lumetta.settings").found, LocalFs::Found::Damaged);
        EXPECT_TRUE(loggedWith("[localfs] файл lumetta.settings повреждён"));

        ASSERT_TRUE(localfs->saveTable(nlohmann::json::array({1}), "lumetta.settings"));
        EXPECT_EQ(read("lumetta.settings.damaged"), c.text);
        EXPECT_EQ(read("lumetta.settings"), "[1]");
        ASSERT_TRUE(localfs->saveTable(nlohmann::json::array({2}), "lumetta.settings"));
        EXPECT_EQ(read("lumetta.settings.damaged"), c.text) << "kept once, not replaced by the next save";
    }
}

// The owner may find valid JSON that is no table of its own: it marks it, and the same copy
// is kept. A table that loaded well and was not marked is written over without one.
TEST_F(LocalFsTest, AMarkedTableIsKeptAsideAndAGoodOneIsNot) {
    write("lumetta.settings", "{\"not\": \"a list\"}");
    ASSERT_TRUE(localfs->loadTable("lumetta.settings"));
    localfs->markDamaged("lumetta.settings");
    ASSERT_TRUE(localfs->saveTable(nlohmann::json::array(), "lumetta.settings"));
    EXPECT_EQ(read("lumetta.settings.damaged"), "{\"not\": \"a list\"}");

    fs::remove(dir / "lumetta.settings.damaged");
    ASSERT_TRUE(localfs->loadTable("lumetta.settings"));
    ASSERT_TRUE(localfs->saveTable(nlohmann::json::array({1}), "lumetta.settings"));
    EXPECT_FALSE(fs::exists(dir / "lumetta.settings.damaged"));
}

// Whatever stands under the temporary's name (left by a crash, or anything else) is replaced,
// so it cannot make every save of that table fail for good, nor lead the save elsewhere.
TEST_F(LocalFsTest, AStaleTemporaryDoesNotBlockTheSave) {
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a directory", [&] { fs::create_directories(dir / "t.json.tmp" / "inside"); }},
        {"a file", [&] { write("t.json.tmp", "half a tab"); }},
        {"a link elsewhere", [&] {
             write("elsewhere", "untouched");
             fs::create_symlink(dir / "elsewhere", dir / "t.json.tmp");
         }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // A new text each time: an unchanged one would not be written at all.
        ASSERT_TRUE(localfs->saveTable({{"n", ++n}}, "t.json"));
        EXPECT_EQ(read("t.json"), "{\"n\":" + std::to_string(n) + "}");
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "t.json.tmp")));
    }
    EXPECT_EQ(read("elsewhere"), "untouched");
}

// A table kept behind a symbolic link (on other storage, say) is written where the link
// points; the link stays a link.
TEST_F(LocalFsTest, ASymlinkedTableIsWrittenThroughTheLink) {
    fs::create_directories(dir / "store");
    write("store/lumetta.settings", "[]");
    fs::create_symlink(dir / "store" / "lumetta.settings", dir / "lumetta.settings");
    ASSERT_TRUE(localfs->saveTable(nlohmann::json::array({1}), "lumetta.settings"));
    EXPECT_TRUE(fs::is_symlink(dir / "lumetta.settings"));
    EXPECT_EQ(read("store/lumetta.settings"), "[1]");
    EXPECT_EQ(localfs->loadTable("lumetta.settings"), nlohmann::json::array({1}));
}

// A save of the text this run last wrote, into the file that write made, touches no disk: the
// file keeps its inode (a rewrite renames a new one into place). Whatever happened to the file
// in between, or a different text, or a table too large to be remembered, is written again.
TEST_F(LocalFsTest, AnUnchangedTableIsNotWrittenAgainUnlessTheFileChanged) {
    const auto inode = [this] {
        struct stat st{};
        return ::stat((dir / "t.json").c_str(), &st) == 0 ? static_cast<long long>(st.st_ino) : -1;
    };
    const nlohmann::json table = nlohmann::json::array({{{"name", "Качай"}, {"url", "https://example.invalid"}}});
    const std::string text = table.dump();
    const nlohmann::json large = nlohmann::json::array({std::string(LocalFs::kRememberedBytes, 'x')});
    struct Case {
        const char* what;
        std::function<void()> between;
        nlohmann::json second;
        bool rewritten;
    };
    const Case cases[] = {
        {"nothing", [] {}, table, false},
        {"another text", [] {}, nlohmann::json::array(), true},
        {"the file removed", [this] { fs::remove(dir / "t.json"); }, table, true},
        {"the file changed in place", [&] {
             std::fstream f(dir / "t.json", std::ios::in | std::ios::out | std::ios::binary);
             f.seekp(3);
             f.put('X');
         }, table, true},
        {"the file replaced by a copy", [&] {
             write("copy", text);
             fs::rename(dir / "copy", dir / "t.json");
         }, table, true},
        {"a table too large to remember", [] {}, large, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "t.json");
        localfs = std::make_unique<LocalFs>(*files, &console);
        ASSERT_TRUE(localfs->saveTable(c.second == large ? large : table, "t.json"));
        c.between();
        const long long before = inode();
        ASSERT_TRUE(localfs->saveTable(c.second, "t.json"));
        EXPECT_EQ(inode() != before, c.rewritten);
        EXPECT_EQ(read("t.json"), c.second.dump());
        EXPECT_FALSE(fs::exists(dir / "t.json.tmp"));
    }
}

} // namespace
