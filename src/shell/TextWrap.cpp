// Line wrapping as the screens expect it: lines filled by the advances of their words, lines
// 1.3 x size apart, the block anchored at its top-left corner. Each line and each justified
// word is measured once more as it is drawn, by its own text object.
#include "shell/TextWrap.h"

#include <cmath>

namespace lumetta {

namespace {

constexpr double kDefaultSize = 12;
constexpr double kLineSpacing = 1.3;

// Decodes one UTF-8 character at `i` and advances past it. A malformed byte decodes as U+FFFD,
// which is no word character, so broken input only separates words.
inline char32_t decodeAt(std::string_view s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    int extra = 0;
    char32_t c = 0;
    if (b0 < 0x80) { ++i; return b0; }
    if ((b0 & 0xE0) == 0xC0) { extra = 1; c = b0 & 0x1F; }
    else if ((b0 & 0xF0) == 0xE0) { extra = 2; c = b0 & 0x0F; }
    else if ((b0 & 0xF8) == 0xF0) { extra = 3; c = b0 & 0x07; }
    else { ++i; return 0xFFFD; }
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return c;
}

platform::Color toColor(const std::optional<RGB>& rgb) {
    if (!rgb) return {255, 255, 255, 255};
    const auto channel = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {channel(rgb->r), channel(rgb->g), channel(rgb->b), 255};
}

platform::TextPtr makeLineText(platform::Display& display, const std::string& text, const std::string& font,
                               double size, platform::Color color, double x, double y) {
    auto t = display.newText(text, font, size);
    t->setAnchor(platform::Anchor::TopLeft);
    t->setPosition(x, y);
    t->setColor(color);
    return t;
}

std::vector<std::string> splitAt(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

} // namespace

bool isWordCharacter(char32_t c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
    case '"': case '!': case '?': case ':': case ',': case '.': case ';': case '(': case ')':
    case '=': case '<': case '>': case '_': case '-': case '+':
    case '%': // taken in, so percentages keep their sign ("100%", "20-30%")
        return true;
    default: break;
    }
    return (c >= 0x0080 && c <= 0x00BF) || (c >= 0x0400 && c <= 0x047F) || (c >= 0x2000 && c <= 0x2FFF);
}

std::vector<std::string> splitWords(const std::string& paragraph) {
    std::vector<std::string> words;
    std::string current;
    std::size_t i = 0;
    while (i < paragraph.size()) {
        const std::size_t begin = i;
        const char32_t c = decodeAt(paragraph, i);
        if (isWordCharacter(c)) {
            current.append(paragraph, begin, i - begin);
        } else if (!current.empty()) {
            words.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

platform::GroupPtr justifyLine(platform::Display& display, const std::string& line, const std::string& font,
                               double size, platform::Color color, double width, double y) {
    auto group = display.newGroup();
    std::vector<platform::TextPtr> words;
    double total = 0;
    // Each word is measured once, by the text object that shows it.
    for (auto& w : splitAt(line, ' ')) {
        if (w.empty()) continue;
        words.push_back(makeLineText(display, w, font, size, color, 0, y));
        total += words.back()->width();
    }
    if (words.empty()) return group;
    const double gap = words.size() > 1 ? (width - total) / static_cast<double>(words.size() - 1) : 0;
    double x = 0;
    for (const auto& word : words) {
        word->setX(x);
        x += word->width() + gap;
        group->insert(word);
    }
    return group;
}

// The word-character rule for the ASCII range, looked up instead of decided per character.
struct AsciiWordTable {
    bool word[128] = {};
    AsciiWordTable() {
        for (char32_t c = 0; c < 128; ++c) word[c] = isWordCharacter(c);
    }
};

std::vector<WrappedLine> wrapLines(platform::Display& display, std::string_view text, const std::string& font,
                                   double size, double width, int& forcedBreaks, std::size_t maxLines) {
    static const AsciiWordTable ascii;
    forcedBreaks = 0;
    std::vector<WrappedLine> lines;
    if (maxLines == 0) return lines;
    const double space = display.advanceWidth(" ", font, size);
    // One pass of the font's advances over each paragraph: a word's width is then a difference.
    std::vector<double> offsets;
    std::string line;
    double lineWidth = 0;
    // False once the last line allowed has been made.
    const auto finishLine = [&](bool endsParagraph) {
        const std::size_t length = line.size();
        lines.push_back({std::move(line), endsParagraph});
        line.clear();
        line.reserve(length + 16); // the next line is about as long: one allocation for it
        lineWidth = 0;
        return lines.size() < maxLines;
    };
    std::string_view paragraph;
    const auto place = [&](std::size_t from, std::size_t to) {
        const std::string_view word = paragraph.substr(from, to - from);
        // The advances add up, so the candidate "line + word + blank" is measured by its new part.
        const double wordWidth = offsets[to] - offsets[from];
        // A word wider than the width on its own starts a line of its own: on an empty line it
        // is taken in, never preceded by a blank one.
        if (!line.empty() && !(lineWidth + wordWidth + space < width)) {
            ++forcedBreaks;
            if (!finishLine(false)) return false;
        }
        line.append(word);
        line += ' ';
        lineWidth += wordWidth + space;
        return true;
    };

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        paragraph = text.substr(start, end - start);
        start = end + 1;
        if (paragraph.empty()) continue; // doubled or edge line feeds make no blank line
        display.advanceOffsets(paragraph, font, size, offsets);
        std::size_t i = 0, wordStart = 0;
        bool inWord = false;
        while (i < paragraph.size()) {
            const std::size_t at = i;
            const auto b = static_cast<unsigned char>(paragraph[i]);
            const bool wordCharacter = b < 0x80 ? (++i, ascii.word[b]) : isWordCharacter(decodeAt(paragraph, i));
            if (wordCharacter && !inWord) wordStart = at;
            if (!wordCharacter && inWord && !place(wordStart, at)) return lines;
            inWord = wordCharacter;
        }
        if (inWord && !place(wordStart, paragraph.size())) return lines;
        if (!finishLine(true)) return lines; // a paragraph's last line is never justified
    }
    return lines;
}

platform::GroupPtr autoWrappedText(platform::Display& display, int& numStr, const std::string& text,
                                   const WrapStyle& style) {
    if (text.empty()) return nullptr;

    const std::string& font = style.font;
    const double size = style.size && std::isfinite(*style.size) ? *style.size : kDefaultSize;
    const platform::Color color = toColor(style.color);
    const double width = style.width && *style.width > 0 ? *style.width : display.contentSize().width;
    const double pitch = kLineSpacing * size;

    std::size_t maxLines = static_cast<std::size_t>(-1);
    if (style.maxHeight) {
        // Line k's bottom lies at k * pitch + the font's line height below the block's top.
        const double lineHeight = display.measureText("", font, size).height;
        const double room = *style.maxHeight + 0.5 - lineHeight;
        if (room < 0) maxLines = 1;
        else if (pitch > 0) maxLines = static_cast<std::size_t>(std::floor(room / pitch)) + 1;
    }

    const auto lines = wrapLines(display, text, font, size, width, numStr, maxLines);
    auto group = display.newGroup();
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const double y = pitch * (static_cast<double>(n) - 1);
        if (style.justify && !lines[n].endsParagraph)
            group->insert(justifyLine(display, lines[n].text, font, size, color, width, y));
        else
            group->insert(makeLineText(display, lines[n].text, font, size, color, 0, y));
    }
    group->setAnchor(platform::Anchor::TopLeft);
    return group;
}

} // namespace lumetta
