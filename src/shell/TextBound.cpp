#include "shell/TextBound.h"

namespace lumetta {

std::string boundedText(std::string_view text, std::size_t maxBytes, bool* wasCut) {
    const bool cut = text.size() > maxBytes;
    if (wasCut) *wasCut = cut;
    if (!cut) return std::string(text);
    std::size_t end = maxBytes;
    // Back over continuation bytes (10xxxxxx) to the start of the character that did not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

} // namespace lumetta
