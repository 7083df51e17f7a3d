// Every stored table read at start whose content is valid JSON of a shape its owner cannot use
// is said on the console and kept aside as NAME.damaged before the owner's defaults are stored,
// as one that does not decode is.
#include <gtest/gtest.h>

#include "AppHarness.h"

namespace lumetta::testing {
namespace {

TEST(ShapedTable, AWrongShapeIsKeptAsideBeforeTheDefaultsAreStored) {
    struct Case {
        const char* file;
        const char* content;
    };
    const Case cases[] = {
        {"lumetta.sounds", "[true,false]"},
        {"lumetta.sounds", "\"music\""},
        {"lumetta.build.settings", "[]"},
        {"lumetta.build.settings", R"({"build":"0000","iter":"4"})"},
        {"ru.reklama.json", R"({"name":"x","url":"https://example.org"})"},
        {"ru.reklama.json", "42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.content);
        AppHarness app;
        app.writeStoredFile(c.file, c.content);
        app.start();
        EXPECT_TRUE(app.containsLine(std::string("[localfs] файл ") + c.file + " повреждён: данные не того вида"));
        EXPECT_EQ(app.readStoredFile(std::string(c.file) + ".damaged"), c.content);
        const auto now = app.readStoredFile(c.file);
        ASSERT_TRUE(now);
        EXPECT_NE(*now, c.content) << "the owner's defaults";
    }
}

TEST(ShapedTable, TablesOfTheirOwnShapeAreUsedAsTheyAre) {
    AppHarness app;
    app.writeStoredFile("lumetta.sounds", R"({"isMusic":false})");
    app.start();
    EXPECT_FALSE(app.containsText("повреждён"));
    EXPECT_FALSE(app.readStoredFile("lumetta.sounds.damaged"));
    EXPECT_FALSE(app.ctx().sounds->isMusic);
    EXPECT_FALSE(app.ctx().sounds->isSound) << "a missing key counts as off";
}

} // namespace
} // namespace lumetta::testing
