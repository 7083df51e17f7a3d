/*
 * Checks catalogue texts and returns the first reason for refusal as a message, or none; the
 * language check builds on the general one.
 */
#include "ItemRules.h"

#include "Utf8.h"

namespace lumetta::studio {

std::optional<std::string> textProblem(const std::string& what, const std::string& text, uint64_t maxBytes)
{
    if (!codePoints(text))
        return what + " is not well-formed UTF-8";
    // The bound counts bytes, not characters: a Cyrillic letter uses two.
    if (text.size() > maxBytes)
        return what + " is " + std::to_string(text.size()) + " bytes; the app takes at most " + std::to_string(maxBytes);
    return std::nullopt;
}

std::optional<std::string> languageProblem(const std::string& language, uint64_t maxBytes)
{
    if (language.empty())
        return "the language is empty";
    if (auto problem = textProblem("the language", language, maxBytes))
        return problem;
    // textProblem has already turned away ill-formed text, so points holds a value here.
    const auto points = codePoints(language);
    for (char32_t point : *points)
        if (isControl(point))
            return "the language holds a control character";
    return std::nullopt;
}

} // namespace lumetta::studio
