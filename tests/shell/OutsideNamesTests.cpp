// Names and path segments taken from outside input: what may become a file name, and how a
// server's key is put into an address.
#include <gtest/gtest.h>

#include <string>

#include "shell/SafeFileName.h"
#include "shell/UrlEncode.h"

namespace lumetta {
namespace {

// Two tables pin down the two functions that handle outside text: isSafeFileName answers yes or
// no, and percentEncodeSegment rewrites its input. Each test walks its rows with EXPECT_EQ, so one
// failing row does not hide the ones after it.
TEST(SafeFileName, OnlyPlainNamesPass) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Length is limited to 100 bytes, so 101 fails. "..." passes while "." and ".." do not. The
    // zero-byte row gives its length, since building the string from a bare literal would stop at
    // "x".
    const Case cases[] = {
        {"ep01", true},
        {"Ep-01_v2.ru.thumbnail.png", true},
        {std::string(100, 'a'), true},
        {std::string(101, 'a'), false},
        {"", false},
        {".", false},
        {"..", false},
        {"...", true},
        {"../../x", false},
        {"/abs", false},
        {"a/b", false},
        {"a\\b", false},
        {std::string("x\0y", 3), false},
        {"x\ny", false},
        {"a b", false},
        {"ёлка", false},
        {"a%2Fb", false},
        {"a:b", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSafeFileName(c.name), c.safe) << '"' << c.name << '"';
}

TEST(PercentEncodeSegment, KeepsUnreservedAndEncodesTheRest) {
    struct Case {
        std::string value;
        std::string encoded;
    };
    // Encoding works byte by byte: "ё" is D1 91 in UTF-8 and gives two escapes. Dots stay as they
    // are inside a longer value but are encoded when they are the whole value.
    const Case cases[] = {
        {"42", "42"},
        {"a-b_c.d~e", "a-b_c.d~e"},
        {"a/../b", "a%2F..%2Fb"},
        {"x?y#z", "x%3Fy%23z"},
        {"100%", "100%25"},
        {"a b", "a%20b"},
        {"ё", "%D1%91"},
        {std::string("\0", 1), "%00"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percentEncodeSegment(c.value), c.encoded) << c.value;
}

} // namespace
} // namespace lumetta
