/*
 * Character-level checks and conversions for HTTP parsing, written with plain ASCII comparisons so
 * that the locale has no influence.
 */
#include "HttpText.h"

#include <cstring>

namespace lumetta::server::http {

bool isToken(std::string_view text)
{
    if (text.empty())
        return false;
    // Zero is excluded explicitly because strchr also finds the string's terminating NUL, which
    // would let a NUL byte pass as a token character.
    for (unsigned char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || (c != 0 && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
        if (!ok)
            return false;
    }
    return true;
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace lumetta::server::http
