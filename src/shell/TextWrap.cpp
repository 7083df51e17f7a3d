// Line wrapping as the screens expect it: a throwaway measurement per candidate line (and per
// word of a justified line), lines 1.3 x size apart, the block anchored at its top-left corner.
#include "shell/TextWrap.h"

#include <cmath>

namespace lumetta {

namespace {

constexpr double kDefaultSize = 12;
constexpr double kLineSpacing = 1.3;

// Decodes one UTF-8 character at `i` and advances past it. A malformed byte decodes as U+FFFD,
// which is no word character, so broken input only separates words.
char32_t decodeAt(const std::string& s, std::size_t& i) {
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

double measure(platform::Display& display, const std::string& text, const std::string& font, double size) {
    return display.measureText(text, font, size).width;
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
    std::vector<std::string> words;
    for (auto& w : splitAt(line, ' '))
        if (!w.empty()) words.push_back(std::move(w));
    if (words.empty()) return group;

    std::vector<double> widths;
    double total = 0;
    for (const auto& w : words) {
        widths.push_back(measure(display, w, font, size));
        total += widths.back();
    }
    const double gap = words.size() > 1 ? (width - total) / static_cast<double>(words.size() - 1) : 0;
    double x = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        group->insert(makeLineText(display, words[i], font, size, color, x, y));
        x += widths[i] + gap;
    }
    return group;
}

platform::GroupPtr autoWrappedText(platform::Display& display, int& numStr, const std::string& text,
                                   const WrapStyle& style) {
    if (text.empty()) return nullptr;

    const std::string& font = style.font;
    const double size = style.size && std::isfinite(*style.size) ? *style.size : kDefaultSize;
    const platform::Color color = toColor(style.color);
    const double width = style.width && *style.width > 0 ? *style.width : display.contentSize().width;

    numStr = 0;
    auto group = display.newGroup();
    std::string line;
    int n = 0;

    const auto emit = [&](bool justified) {
        const double y = kLineSpacing * size * (n - 1);
        if (justified) group->insert(justifyLine(display, line, font, size, color, width, y));
        else group->insert(makeLineText(display, line, font, size, color, 0, y));
        ++n;
    };

    for (const auto& paragraph : splitAt(text, '\n')) {
        if (paragraph.empty()) continue; // doubled or edge line feeds make no blank line
        for (const auto& word : splitWords(paragraph)) {
            std::string candidate = line + word + " ";
            // A word wider than the width on its own starts a line of its own: on an empty
            // line it is taken in, never preceded by a blank one.
            if (line.empty() || measure(display, candidate, font, size) < width) {
                line = std::move(candidate);
            } else {
                ++numStr;
                emit(style.justify);
                line = word + " ";
            }
        }
        emit(false); // a paragraph's last line is never justified
        line.clear();
    }

    group->setAnchor(platform::Anchor::TopLeft);
    return group;
}

} // namespace lumetta
