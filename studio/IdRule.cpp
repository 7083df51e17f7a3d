/*
 * Turns an id into its file-name stem and decides whether the id is kept. idProblem returns the
 * first reason that applies, and it measures the stem by building it with idStem, so limit and
 * naming follow one rule.
 */
#include "IdRule.h"

#include "Utf8.h"

namespace lumetta::studio {

namespace {

bool staysAsIs(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
}

} // namespace

std::string idStem(const std::string& id)
{
    // Dots pass staysAsIs, so without these two cases the stem would be a folder's own name or its
    // parent's.
    if (id == ".")
        return "%2E";
    if (id == "..")
        return "%2E%2E";
    static const char* kHex = "0123456789ABCDEF";
    std::string stem;
    for (unsigned char c : id) {
        if (staysAsIs(c)) {
            stem.push_back(static_cast<char>(c));
        } else {
            stem.push_back('%');
            // An unsigned byte keeps both indexes within 0 to 15; a space (0x20) becomes "%20".
            stem.push_back(kHex[c >> 4]);
            stem.push_back(kHex[c & 15]);
        }
    }
    return stem;
}

std::optional<std::string> idProblem(const std::string& id)
{
    if (id.empty())
        return "the id is empty";
    auto points = codePoints(id);
    if (!points)
        return "the id is not well-formed UTF-8";
    for (char32_t point : *points)
        if (isControl(point))
            return "the id holds a control character";
    const size_t stem = idStem(id).size();
    // 33 two-byte letters make 198 bytes and pass; 34 make 204 and do not.
    if (stem > kMaxIdStemBytes)
        return "the id makes a file name of " + std::to_string(stem) + " bytes, over the app's " + std::to_string(kMaxIdStemBytes)
            + " (each byte outside A-Z a-z 0-9 _ . - takes three)";
    return std::nullopt;
}

} // namespace lumetta::studio
