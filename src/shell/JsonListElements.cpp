/*
 * One pass splits the outermost list into trimmed slices, tracking only quotes and nesting depth,
 * so whether each element is valid JSON is left unchecked.
 */
#include "shell/JsonListElements.h"

namespace lumetta {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

} // namespace

// The views point into `text`, whose buffer must outlive them.
std::optional<std::vector<std::string_view>> jsonListElements(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    if (i == text.size() || text[i] != '[') return std::nullopt;
    ++i;

    std::vector<std::string_view> elements;
    std::size_t start = i;
    // Counts brackets open within the current element: in `[[1,2],3]` the first comma is met at
    // depth 1 and splits nothing.
    int depth = 0;
    bool inString = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Steps over the escaped character, so an escaped quote does not end the string; i may
            // pass the end, hence `>=` after the loop.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ']')) {
            const std::string_view element = trimmed(text.substr(start, i - start));
            // "[]" holds nothing; an empty place between commas is no list of ours.
            if (element.empty() && (c == ',' || !elements.empty())) return std::nullopt;
            if (!element.empty()) elements.push_back(element);
            start = i + 1;
            // Keeps i on the closing bracket, where the trailing-text check starts.
            if (c == ']') break;
        } else if (depth == 0 && c == '}') {
            return std::nullopt;
        }
    }
    if (i >= text.size() || inString) return std::nullopt; // the list never closed
    if (!trimmed(text.substr(i + 1)).empty()) return std::nullopt;
    return elements;
}

} // namespace lumetta
