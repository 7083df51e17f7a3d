#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "shell/StaleTemporaries.h"
#include "AppHarness.h"

namespace fs = std::filesystem;
using lumetta::isStaleTemporaryName;

namespace {

TEST(StaleTemporaries, OnlyTheClientsRandomTailMarksATemporary) {
    struct Case {
        const char* name;
        bool stale;
    };
    const Case cases[] = {
        {"12.ru.mp4.part-a1B2c3", true},
        {"5.jpg.part-XXXXXX", true},
        {"12.ru.mp4.part", false},        // the download queue's resumable file
        {"12.ru.mp4.part-a1B2c", false},  // five characters
        {"12.ru.mp4.part-a1B2c3d", false},
        {".part-a1B2c3", false},          // no name before it
        {"12.ru.mp4.part-a1B2.3", false},
        {"lumetta.settings.tmp", false},
        {"lumetta.library", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isStaleTemporaryName(c.name), c.stale) << c.name;
}

TEST(StaleTemporaries, AStartRemovesThemBeforeTheLibraryOpensAndKeepsResumableFiles) {
    lumetta::testing::AppHarness app;
    const fs::path docs = app.documentsDir();
    for (const char* name : {"3.ru.mp4.part-Ab12Cd", "3.ru.mp4.part-Zz99zz", "7.jpg.part-000000"})
        std::ofstream(docs / name) << "half a film";
    std::ofstream(docs / "3.ru.mp4.part") << "what the queue resumes from";
    fs::create_directories(docs / "a.part-folder");
    fs::create_symlink("/etc/hostname", docs / "link.part-Ab12Cd");

    app.start();
    EXPECT_EQ(app.countLines("Removed 3 unfinished download file(s)"), 1u);
    EXPECT_FALSE(fs::exists(docs / "3.ru.mp4.part-Ab12Cd"));
    EXPECT_FALSE(fs::exists(docs / "7.jpg.part-000000"));
    EXPECT_TRUE(fs::exists(docs / "3.ru.mp4.part"));
    EXPECT_TRUE(fs::is_directory(docs / "a.part-folder"));
    EXPECT_TRUE(fs::is_symlink(docs / "link.part-Ab12Cd")) << "a link is left alone";
}

TEST(StaleTemporaries, AStartWithNoneSaysNothing) {
    lumetta::testing::AppHarness app;
    app.start();
    for (const auto& line : app.consoleLines()) EXPECT_EQ(line.find("unfinished download"), std::string::npos);
}

} // namespace
