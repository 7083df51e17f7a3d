/*
 * Decodes UTF-8 by hand and makes texts fit to show on a terminal. codePoints takes a whole text
 * or nothing, while printable feeds it one character at a time, so that a bad byte costs only
 * itself and not the rest of the text.
 */
#include "Utf8.h"

namespace lumetta::studio {

std::optional<std::vector<char32_t>> codePoints(const std::string& text)
{
    std::vector<char32_t> points;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        char32_t point = 0;
        // The smallest value that needs this many bytes. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong.
        char32_t least = 0;
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            point = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            point = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            point = lead & 0x07;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + length > text.size())
            return std::nullopt;
        for (size_t k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits: D0 9F gives 0x10, then 0x10 << 6 | 0x1F =
            // 0x41F.
            point = (point << 6) | (next & 0x3F);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return std::nullopt;
        points.push_back(point);
        i += length;
    }
    return points;
}

bool isControl(char32_t point) { return point <= 0x1F || (point >= 0x7F && point <= 0x9F); }

std::string printable(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        // One character at a time: its length from the lead byte, then judged whole.
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
        const std::string one = text.substr(i, length);
        auto points = codePoints(one);
        if (points && points->size() == 1 && !isControl((*points)[0])) {
            out += one;
            i += length;
        } else {
            out += '?';
            i += points ? length : 1;
        }
    }
    return out;
}

} // namespace lumetta::studio
