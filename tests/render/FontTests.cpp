// Fonts are the installed ones, so these pin what the app's layout relies on: Cyrillic is
// measured with a real face, names resolve to the faces the art was drawn for, and a missing
// face is said once.
#include <filesystem>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/render/FontResolver.h"
#include "platform/render/SdlGraphics.h"

using platform::render::FontResolver;
using platform::render::SdlGraphics;

namespace {

// Compares just the end of a path, since font directories differ between machines. The size check
// must come first: with a longer tail the subtraction would wrap and compare would throw.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

TEST(Fonts, LongerCyrillicTextMeasuresWiderWithRealHeight) {
    SdlGraphics graphics;
    for (const char* font : {"", "Rotonda Bold"}) {
        SCOPED_TRACE(font);
        const auto shortText = graphics.measureText("Мультики", font, 24);
        const auto longText = graphics.measureText("Мультики про Лумету", font, 24);
        EXPECT_GT(shortText.width, 40);
        EXPECT_GT(longText.width, shortText.width);
        EXPECT_GT(shortText.height, 20);
        // Height belongs to the font and size, not to the letters, so lines of different text sit
        // evenly.
        EXPECT_EQ(longText.height, shortText.height);
    }
}

TEST(Fonts, BiggerSizeMeasuresBigger) {
    SdlGraphics graphics;
    const auto small = graphics.measureText("Загрузка", "", 12);
    const auto big = graphics.measureText("Загрузка", "", 36);
    // The size triples, but the check asks for a little over double, leaving room for rounding to
    // whole pixels.
    EXPECT_GT(big.width, small.width * 2);
    EXPECT_GT(big.height, small.height * 2);
}

TEST(Fonts, SizeIsRoundedToWholePixels) {
    SdlGraphics graphics;
    const auto at20 = graphics.measureText("Привет", "", 20);
    const auto at21 = graphics.measureText("Привет", "", 21);
    // 20.4 must go down to 20 and 20.6 up to 21; cutting off the fraction would pass the first
    // check and fail the second.
    const auto at204 = graphics.measureText("Привет", "", 20.4);
    const auto at206 = graphics.measureText("Привет", "", 20.6);
    EXPECT_EQ(at204.width, at20.width);
    EXPECT_EQ(at206.width, at21.width);
}

TEST(Fonts, EmptyTextHasNoWidthButALineHeight) {
    SdlGraphics graphics;
    const auto empty = graphics.measureText("", "", 20);
    EXPECT_EQ(empty.width, 0);
    EXPECT_GT(empty.height, 0);
}

TEST(Fonts, NamesResolveToComfortaaFaces) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"", "Comfortaa-Regular.ttf"},
        {"Rotonda Bold", "Comfortaa-Bold.ttf"},
        {"No Such Font", "Comfortaa-Regular.ttf"},
    };
    SdlGraphics graphics;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(endsWith(graphics.fontFile(c.name), c.file)) << graphics.fontFile(c.name);
    }
}

TEST(Fonts, UnknownNameIsLoggedOnceAndStillMeasures) {
    SdlGraphics graphics;
    // Capturing has to start before the first measurement, because that is when the line is
    // written.
    testing::internal::CaptureStderr();
    const auto first = graphics.measureText("Сказка", "Marker Felt", 20);
    // Another size of the same font, so the message must be once per name and not once per name
    // and size.
    const auto second = graphics.measureText("Сказка", "Marker Felt", 30);
    graphics.measureText("Сказка", "", 20);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_GT(first.width, 0);
    EXPECT_GT(second.width, first.width);
    const std::string line = "[UI] font not found: Marker Felt, using ";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searches again from one character past the first match; finding nothing proves the line is
    // not repeated.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("font not found: ,"), std::string::npos) << "the system font is no fallback";
}

// A machine without Comfortaa: a font directory holding DejaVu Sans alone.
class FontResolverWithoutComfortaa : public testing::Test {
protected:
    // The copy needs DejaVu Sans installed at this path; without it copy_file throws and the test
    // fails. Overwriting copes with a file left by an earlier run that had the same process id.
    void SetUp() override {
        m_root = std::filesystem::temp_directory_path() / ("lumetta-fonts-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_root / "truetype" / "dejavu");
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   m_root / "truetype" / "dejavu" / "DejaVuSans.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }
    std::filesystem::path m_root;
};

TEST_F(FontResolverWithoutComfortaa, FallsBackToDejaVuAndSaysSo) {
    // Given this root alone, the resolver cannot find a Comfortaa installed on the machine, so
    // both names have to fall back.
    FontResolver resolver({m_root.string()});
    for (const char* name : {"", "Rotonda Bold"}) {
        SCOPED_TRACE(name);
        auto choice = resolver.resolve(name);
        ASSERT_TRUE(choice);
        EXPECT_TRUE(endsWith(choice->file, "DejaVuSans.ttf"));
        EXPECT_TRUE(choice->isFallback);
    }
}

TEST(FontResolver, NoFontsAtAllGivesNothing) {
    // A root that does not exist yields an empty result, not an exception.
    FontResolver resolver({"/nonexistent-font-root"});
    EXPECT_FALSE(resolver.resolve(""));
}
