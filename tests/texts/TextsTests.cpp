/*
 * Checks the texts that Texts hands out by table, language and entry number, with Russian as the
 * language under test. Each test builds its own Texts, so no state passes between them and their
 * order doesn't matter. Entry numbers start at 1, and a table's count is therefore also its last
 * valid number, which the loops use as their bound. The button and encoding tests share one UTF-8
 * decoder that yields a length or -1.
 */
#include "shell/Texts.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace lumetta {
namespace {

const std::string kRu = "ru";

// Number of code points, or -1 when the text is not valid UTF-8.
int utf8Length(const std::string& text)
{
    int length = 0;
    for (std::size_t i = 0; i < text.size(); ++length) {
        auto byte = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the number of bytes that follow: 0xD0 >> 5 is 6, so one
        // more. A continuation byte such as 0x90 fits no pattern and gives -1.
        int extra = byte < 0x80 ? 0 : (byte >> 5) == 0x6 ? 1 : (byte >> 4) == 0xE ? 2 : (byte >> 3) == 0x1E ? 3 : -1;
        // The character needs extra + 1 bytes; a lone 0xD0 at the end leaves 1, and 1 <= 1 rejects
        // it before the loop below could read past the text.
        if (extra < 0 || text.size() - i <= static_cast<std::size_t>(extra))
            return -1;
        for (int k = 1; k <= extra; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
                return -1;
        }
        i += extra + 1;
    }
    return length;
}

TEST(Texts, EveryAlertNumberTheAppShowsHasText)
{
    // The numbers have gaps, so entries such as 22 to 27 are not required to have text here.
    const int used[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
                        16, 17, 18, 19, 20, 21, 28, 29, 30, 31, 38};
    Texts texts;
    for (int number : used) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(texts.text("m_alerts", kRu, number).empty());
    }
}

TEST(Texts, RatingMenuButtonsFitOnAButton)
{
    Texts texts;
    for (int number : {29, 30, 31}) {
        SCOPED_TRACE(number);
        int length = utf8Length(texts.text("m_alerts", kRu, number));
        // Rejects both an empty text (0) and broken UTF-8 (-1), which the upper limit alone would
        // let through.
        EXPECT_GT(length, 0);
        // The limit counts code points; Cyrillic letters take two bytes each, so size() would read
        // about double.
        EXPECT_LE(length, 24);
    }
    for (int number : {3, 4}) {
        SCOPED_TRACE(number);
        int length = utf8Length(texts.text("m_rate", kRu, number));
        EXPECT_GT(length, 0);
        EXPECT_LE(length, 24);
    }
}

TEST(Texts, EveryFactQuestionHasItsAnswer)
{
    Texts texts;
    const std::size_t facts = texts.count("adv_h", kRu);
    EXPECT_GE(facts, 25u);
    EXPECT_EQ(texts.count("adv_t", kRu), facts);
    const std::string opening = "А знаешь ли ты";
    for (std::size_t i = 1; i <= facts; ++i) {
        SCOPED_TRACE(i);
        const std::string question = texts.text("adv_h", kRu, static_cast<int>(i));
        // Searching backwards from position 0 can match only at the start, so 0 means the question
        // begins with the opening.
        EXPECT_EQ(question.rfind(opening, 0), 0u) << question;
        EXPECT_GT(question.size(), opening.size());
        EXPECT_FALSE(texts.text("adv_t", kRu, static_cast<int>(i)).empty());
    }
}

TEST(Texts, MissingEntriesAreEmpty)
{
    struct Case {
        const char* table;
        const char* language;
        int number;
    };
    Texts texts;
    // Derived from the count, so it stays the first number past the end when entries are added.
    const int pastAlerts = static_cast<int>(texts.count("m_alerts", kRu)) + 1;
    const int pastFacts = static_cast<int>(texts.count("adv_h", kRu)) + 1;
    const Case cases[] = {
        {"no_such_table", "ru", 1},
        {"m_alerts", "en", 1},
        {"m_alerts", "", 1},
        {"m_alerts", "ru", 0},
        {"m_alerts", "ru", -1},
        {"m_alerts", "ru", pastAlerts},
        {"adv_h", "ru", pastFacts},
        {"m_id", "ru", 7},
        {"m_size", "ru", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "/" + c.language + "/" + std::to_string(c.number));
        EXPECT_EQ(texts.text(c.table, c.language, c.number), "");
    }
    EXPECT_EQ(texts.count("no_such_table", kRu), 0u);
    EXPECT_EQ(texts.count("adv_h", "en"), 0u);
}

TEST(Texts, SeedEpisodesHaveFileSafeIdsTitlesAndDescriptions)
{
    Texts texts;
    // Stops the test on a different count, since the loop and the expected ids below are fixed at
    // six.
    ASSERT_EQ(texts.count("m_id", kRu), 6u);
    EXPECT_EQ(texts.count("m_zag", kRu), 6u);
    EXPECT_EQ(texts.count("m_txt", kRu), 6u);
    const char* expected[] = {"laboratory_day", "flying_flask", "lost_lamp",
                              "robot_friend", "magic_smoke", "green_guest"};
    const std::regex fileSafe("[a-z0-9_]+");
    for (int i = 1; i <= 6; ++i) {
        SCOPED_TRACE(i);
        const std::string id = texts.text("m_id", kRu, i);
        EXPECT_EQ(id, expected[i - 1]);
        // The whole id must match, so an empty one fails too.
        EXPECT_TRUE(std::regex_match(id, fileSafe)) << id;
        EXPECT_FALSE(texts.text("m_zag", kRu, i).empty());
        EXPECT_FALSE(texts.text("m_txt", kRu, i).empty());
    }
}

TEST(Texts, SizeLabelIsSpacedByItsOwnTexts)
{
    Texts texts;
    const std::string label = texts.text("m_size", kRu, 1) + "158" + texts.text("m_size", kRu, 2);
    // The spaces around the number must come from the two texts, as none is added here.
    EXPECT_NE(label.find(" 158 "), std::string::npos) << label;
    // At least one of the texts must hold more than its space.
    EXPECT_NE(label, " 158 ");
}

TEST(Texts, ShareAndRatingTextsAreThere)
{
    Texts texts;
    for (const char* table : {"m_share", "m_rate"}) {
        for (int i = 1; i <= 4; ++i) {
            SCOPED_TRACE(std::string(table) + std::to_string(i));
            EXPECT_FALSE(texts.text(table, kRu, i).empty());
        }
    }
}

TEST(Texts, EveryTextIsValidUtf8)
{
    Texts texts;
    for (const char* table : {"adv_h", "adv_t", "m_alerts", "m_share", "m_size", "m_rate",
                              "m_id", "m_zag", "m_txt"}) {
        const std::size_t entries = texts.count(table, kRu);
        // Without this an empty table would skip the loop and pass.
        EXPECT_GT(entries, 0u) << table;
        for (std::size_t i = 1; i <= entries; ++i) {
            SCOPED_TRACE(std::string(table) + std::to_string(i));
            // Only -1 fails, so an empty entry is accepted here.
            EXPECT_GE(utf8Length(texts.text(table, kRu, static_cast<int>(i))), 0);
        }
    }
}

} // namespace
} // namespace lumetta
