// The app's own line wrapping: paragraphs at line feeds, words as runs of word characters,
// lines filled while the measured candidate stays narrower than the width, optionally justified.
//
//   int numStr = 0;
//   auto block = autoWrappedText(display, numStr, "Первая строка\nВторая", {.size = 20, .width = 300});
//   if (block) { block->setPosition(10, 10); screen->insert(block); }  // anchored top-left
//
// Lines are measured with the real font's advances (Display::advanceWidth), which add up: a
// candidate line's width is the line's so far plus the word's, so wrapping costs time in
// proportion to the text, whatever its length. The line breaks alone, without display objects,
// come from wrapLines.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Display.h"
#include "shell/Element.h"

namespace lumetta {

struct WrapStyle {
    std::string font;                // empty: the system font
    std::optional<double> size;      // 12 when absent or not a number
    std::optional<RGB> color;        // white when absent
    std::optional<double> width;     // the content width when absent or not positive
    bool justify = false;            // every line but a paragraph's last ends exactly at the width
    // A box of fixed height: lines that would reach below it are not made, and wrapping stops
    // there (the first line is always made).
    std::optional<double> maxHeight;
};

// One line of a wrapped text: its words joined by blanks, with a blank at the end, and whether
// it ends its paragraph.
struct WrappedLine {
    std::string text;
    bool endsParagraph = false;
};

// The lines of a text as autoWrappedText breaks them (`forcedBreaks` gets the number of breaks
// the width forced). At most `maxLines` lines are made.
std::vector<WrappedLine> wrapLines(platform::Display& display, std::string_view text, const std::string& font,
                                   double size, double width, int& forcedBreaks,
                                   std::size_t maxLines = static_cast<std::size_t>(-1));

// The word-character rule. The percent sign counts as one, so "100%" keeps its sign.
bool isWordCharacter(char32_t c);

// Maximal runs of word characters of one paragraph, in order; everything else only separates.
std::vector<std::string> splitWords(const std::string& paragraph);

// Null when the text is empty (numStr untouched then). Otherwise sets numStr to the number of
// line breaks that the width forced and returns a group anchored at its top-left corner.
platform::GroupPtr autoWrappedText(platform::Display& display, int& numStr, const std::string& text,
                                   const WrapStyle& style);

// One justified line: the words of `line` placed so the first starts at x = 0 and the last ends
// at `width`, tops at `y`. One word sits at x = 0; no words give an empty group.
platform::GroupPtr justifyLine(platform::Display& display, const std::string& line, const std::string& font,
                               double size, platform::Color color, double width, double y);

} // namespace lumetta
