// What the app takes of a catalogue item besides its id (IdRule.h): texts of well-formed UTF-8
// within its bound.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumetta::studio {

// Why the app would not take `text` (named `what` in the message), or none.
std::optional<std::string> textProblem(const std::string& what, const std::string& text, uint64_t maxBytes);

// The language code: a text as above, not empty, without control characters.
std::optional<std::string> languageProblem(const std::string& language, uint64_t maxBytes);

} // namespace lumetta::studio
