// Line wrapping with the real font: where lines break, what each line shows, and justification.
#include <gtest/gtest.h>

#include "platform/Text.h"
#include "platform/headless/HeadlessBackend.h"
#include "shell/TextWrap.h"

namespace lumetta {
namespace {

// Marks such as the hyphen, %, quotes, brackets, = and the long dash count as word characters,
// while the space, tab, slash and apostrophe separate words and are dropped. A run of separators
// gives no empty words, so " a / b " yields just a and b.
TEST(WordCharacters, SplitWordsKeepsMarksAndDropsSeparators) {
    struct Case {
        const char* paragraph;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"Wi-Fi 20-30", {"Wi-Fi", "20-30"}},
        {" a / b ", {"a", "b"}},
        {"100% готово", {"100%", "готово"}},
        {"don't", {"don", "t"}},
        {"«Ёлка» — №5…", {"«Ёлка»", "—", "№5…"}},
        {"\"Да!\" (нет?) a+b=c <x_y>", {"\"Да!\"", "(нет?)", "a+b=c", "<x_y>"}},
        {"tab\tsep", {"tab", "sep"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(splitWords(c.paragraph), c.words) << c.paragraph;
}

TEST(WordCharacters, MalformedBytesOnlySeparate) {
    // The literal is split after \xff because a hex escape takes in every hex digit that follows
    // it, and c and d are hex digits.
    EXPECT_EQ(splitWords(std::string("ab\xff" "cd")), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(splitWords(std::string("ab\xd0")), (std::vector<std::string>{"ab"})); // cut-off Cyrillic
}

class AutoWrappedText : public ::testing::Test {
protected:
    static constexpr double kSize = 20;

    // What the wrap measures a candidate line with.
    double measure(const std::string& text) { return backend.display().advanceWidth(text, "", kSize); }

    // numStr goes in as an output that the tests read after the call, so each call overwrites the
    // count of the one before, unless the text is empty.
    platform::GroupPtr wrap(const std::string& text, double width, bool justify = false) {
        return autoWrappedText(backend.display(), numStr, text, {.size = kSize, .width = width, .justify = justify});
    }

    // The shown text of each line: a plain line's text, or a justified line's words joined by spaces.
    static std::vector<std::string> lines(const platform::GroupPtr& block) {
        std::vector<std::string> out;
        for (const auto& child : block->children()) {
            if (auto text = std::dynamic_pointer_cast<platform::Text>(child)) {
                out.push_back(text->text());
                continue;
            }
            // Each word gets a space after it, the last one too, so a justified line reads the
            // same as a plain one, whose own text ends with a space.
            std::string joined;
            for (const auto& word : std::static_pointer_cast<platform::Group>(child)->children())
                joined += std::static_pointer_cast<platform::Text>(word)->text() + " ";
            out.push_back(joined);
        }
        return out;
    }

    platform::headless::HeadlessBackend backend;
    // Starts at a value no wrap reports, so an expected 0 proves that the wrap wrote it.
    int numStr = -1;
};

TEST_F(AutoWrappedText, EmptyTextGivesNothingAndLeavesNumStr) {
    numStr = 7;
    EXPECT_EQ(wrap("", 300), nullptr);
    EXPECT_EQ(numStr, 7);
}

// numStr counts the breaks forced by the width and not the lines: six words on three lines give 2,
// while two paragraphs on two lines give 0. Empty paragraphs give no line.
TEST_F(AutoWrappedText, BreaksOnlyWhereTheWidthForces) {
    // A line is measured with its trailing space. The extra 0.5 keeps rounding from pushing the
    // second word down and is far too little to let a third one in.
    const double twoWords = measure("слово слово ") + 0.5;
    struct Case {
        const char* text;
        double width;
        std::vector<std::string> lines;
        int numStr;
    };
    const Case cases[] = {
        {"слово слово", twoWords, {"слово слово "}, 0},
        {"слово слово слово слово слово слово", twoWords, {"слово слово ", "слово слово ", "слово слово "}, 2},
        {"слово\nслово", twoWords, {"слово ", "слово "}, 0},
        {"слово\n\nслово\n", twoWords, {"слово ", "слово "}, 0},
        {"Wi-Fi 20-30", 1000, {"Wi-Fi 20-30 "}, 0},
        {" a / b ", 1000, {"a b "}, 0},
        {"Скидка 100%", 1000, {"Скидка 100% "}, 0},
        // A paragraph that opens with a word wider than the width: the word is its first line.
        {"ab\nСверхдлинноеслово", twoWords, {"ab ", "Сверхдлинноеслово "}, 0},
        {"Сверхдлинноеслово ab", twoWords, {"Сверхдлинноеслово ", "ab "}, 1},
    };
    for (const auto& c : cases) {
        auto block = wrap(c.text, c.width);
        ASSERT_NE(block, nullptr) << c.text;
        EXPECT_EQ(lines(block), c.lines) << c.text;
        EXPECT_EQ(numStr, c.numStr) << c.text;
    }
}

// The long word forces one break before it and one after it, hence 2. When such a word opens the
// paragraph there is nothing to break from, so only the break after it counts.
TEST_F(AutoWrappedText, OverWideWordStandsAloneAndItsBreakCounts) {
    const double width = measure("ab cd ") + 0.5;
    // Checks the premise against the real font: if the long word fitted, the test would prove
    // nothing.
    ASSERT_GT(measure("Сверхдлинноеслово "), width);
    auto block = wrap("ab Сверхдлинноеслово cd", width);
    EXPECT_EQ(lines(block), (std::vector<std::string>{"ab ", "Сверхдлинноеслово ", "cd "}));
    EXPECT_EQ(numStr, 2);
}

// At size 20 the lines are 1.3 * 20 = 26 apart. The empty paragraph between the first two adds no
// gap.
TEST_F(AutoWrappedText, LinesAreOneAndAThirdSizesApartWithoutBlankLines) {
    auto block = wrap("один\n\nдва\nтри", 1000);
    ASSERT_EQ(block->numChildren(), 3u);
    for (std::size_t i = 1; i < 3; ++i)
        EXPECT_DOUBLE_EQ(block->child(i)->y() - block->child(i - 1)->y(), 1.3 * kSize);
    EXPECT_EQ(block->anchor(), platform::Anchor::TopLeft);
    // Anchored top-left, the block's first line starts where the block is placed.
    block->setPosition(40, 60);
    EXPECT_NEAR(block->worldBounds().xMin, 40, 1e-9);
    EXPECT_NEAR(block->worldBounds().yMin, 60, 1e-9);
}

TEST_F(AutoWrappedText, JustifiedLinesEndAtTheWidthButTheParagraphsLastDoesNot) {
    const std::string text = "Жили были дед да баба и была у них курочка ряба снесла курочка яичко";
    const double width = 260;
    auto block = wrap(text, width, true);
    ASSERT_GE(block->numChildren(), 3u);
    // Stops before the last line, which is checked below. A justified line is a group with one
    // text per word, so the cast also tells the two kinds apart.
    for (std::size_t i = 0; i + 1 < block->numChildren(); ++i) {
        auto line = std::dynamic_pointer_cast<platform::Group>(block->child(i));
        ASSERT_NE(line, nullptr) << "line " << i << " is not justified";
        ASSERT_GE(line->numChildren(), 2u);
        const auto& first = line->child(0);
        const auto& last = line->child(line->numChildren() - 1);
        EXPECT_DOUBLE_EQ(first->x(), 0);
        // The spare width goes between the words, so the first stays at 0 and the right edge of
        // the last meets the width.
        EXPECT_NEAR(last->x() + last->width(), width, 1e-6) << "line " << i;
    }
    auto lastLine = std::dynamic_pointer_cast<platform::Text>(block->child(block->numChildren() - 1));
    ASSERT_NE(lastLine, nullptr) << "a paragraph's last line is plain";
    EXPECT_EQ(lastLine->text().back(), ' ');
    // The text is a single paragraph, so every line but the last ends in a forced break.
    EXPECT_EQ(numStr, static_cast<int>(block->numChildren()) - 1);
}

TEST_F(AutoWrappedText, JustifyLineEdgeCases) {
    const platform::Color white{255, 255, 255, 255};
    auto none = justifyLine(backend.display(), "", "", kSize, white, 300, 0);
    EXPECT_EQ(none->numChildren(), 0u);
    // A lone word has no gap to stretch, so it stays at the left edge, and its trailing space does
    // not make a second word. The last argument is the line's y.
    auto one = justifyLine(backend.display(), "один ", "", kSize, white, 300, 26);
    ASSERT_EQ(one->numChildren(), 1u);
    EXPECT_DOUBLE_EQ(one->child(0)->x(), 0);
    EXPECT_DOUBLE_EQ(one->child(0)->y(), 26);
}

} // namespace
} // namespace lumetta
