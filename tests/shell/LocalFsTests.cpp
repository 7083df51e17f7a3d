// Stored tables: what comes back from a file, and what a failed or interrupted save leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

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
        localfs = std::make_unique<LocalFs>(*files);
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& name, const std::string& text) { std::ofstream(dir / name, std::ios::binary) << text; }
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir;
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

} // namespace
