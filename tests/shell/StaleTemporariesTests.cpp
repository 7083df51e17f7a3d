#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "shell/StaleTemporaries.h"
#include "AppHarness.h"

namespace fs = std::filesystem;
using lumetta::isStaleTemporaryName;

namespace {

TEST(StaleTemporaries, OnlyTheAppsOwnTemporariesOfItsOwnFilesAreStale) {
    struct Case {
        const char* name;
        bool stale;
    };
    const Case cases[] = {
        {"12.ru.mp4.part-a1B2c3", true},                  // the client's, beside an episode's video
        {"ep%208.ru.thumbnail.png.part-XXXXXX", true},    // an id with a space
        {"ep1.ru.thumbnail.png.download", true},          // a catalogue picture waiting for its check
        {"ep1.ru.screenshot.png.download", true},
        {"ep1.ru.screenshot.png.download.part-Zz09aB", true},
        {"moregames.3.png.part", true},                   // a More games picture waiting for its check
        {"moregames.3.png.part.part-abc123", true},
        {"12.ru.mp4.part.validator.tmp", true},           // a resumable video's version cut while written
        {"12.ru.mp4.part", false},                        // the download queue's resumable file
        {"12.ru.mp4.part.validator", false},              // its kept version
        {"notes.part.validator.tmp", false},
        {"12.ru.mp4.download", false},                    // no picture
        {"12.ru.mp4.part-a1B2c", false},                  // five characters
        {"12.ru.mp4.part-a1B2c3d", false},
        {"12.ru.mp4.part-a1B2.3", false},
        {".part-a1B2c3", false},                          // no name before it
        {"notes.part-abcdef", false},                     // not a file of the app
        {"5.jpg.part-XXXXXX", false},
        {"notes.download", false},
        {"ep/1.ru.thumbnail.png.download", false},        // no stem of an id
        {"moregames.x.png.part", false},
        {"lumetta.settings.tmp", false},
        {"lumetta.library", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isStaleTemporaryName(c.name, "ru"), c.stale) << c.name;
}

TEST(StaleTemporaries, AStartRemovesThemBeforeTheLibraryOpensAndKeepsResumableFiles) {
    lumetta::testing::AppHarness app;
    const fs::path docs = app.documentsDir();
    for (const char* name : {"3.ru.mp4.part-Ab12Cd", "3.ru.mp4.part-Zz99zz", "laboratory_day.ru.thumbnail.png.download"})
        std::ofstream(docs / name) << "half a film";
    std::ofstream(docs / "3.ru.mp4.part") << "what the queue resumes from";
    std::ofstream(docs / "notes.part-abcdef") << "the user's";
    fs::create_directories(docs / "4.ru.mp4.part-folder");
    fs::create_symlink("/etc/hostname", docs / "4.ru.mp4.part-Ab12Cd");

    app.start();
    EXPECT_EQ(app.countLines("Removed 3 unfinished download file(s)"), 1u);
    EXPECT_FALSE(fs::exists(docs / "3.ru.mp4.part-Ab12Cd"));
    EXPECT_FALSE(fs::exists(docs / "laboratory_day.ru.thumbnail.png.download"));
    EXPECT_TRUE(fs::exists(docs / "3.ru.mp4.part"));
    EXPECT_TRUE(fs::exists(docs / "notes.part-abcdef"));
    EXPECT_TRUE(fs::is_directory(docs / "4.ru.mp4.part-folder"));
    EXPECT_TRUE(fs::is_symlink(docs / "4.ru.mp4.part-Ab12Cd")) << "a link is left alone";
}

TEST(StaleTemporaries, AStartWithNoneSaysNothing) {
    lumetta::testing::AppHarness app;
    app.start();
    for (const auto& line : app.consoleLines()) EXPECT_EQ(line.find("unfinished download"), std::string::npos);
}

} // namespace
