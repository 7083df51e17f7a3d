#include <gtest/gtest.h>

#include "HttpDate.h"

using namespace lumetta::server::http;

TEST(HttpDate, ReadsTheThreeFormsAndRefusesTheRest)
{
    struct Case {
        const char* text;
        std::optional<int64_t> seconds;
    };
    const Case cases[] = {
        {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
        {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
        {"Sun Nov  6 08:49:37 1994", 784111777},
        {"Thu, 01 Jan 1970 00:00:00 GMT", 0},
        {"Tue, 29 Feb 2028 23:59:59 GMT", 1835481599},
        {"Wednesday, 01-Jan-31 00:00:00 GMT", 1924992000},   // two digits under 70: this century
        {"Sun, 06 Nov 1994 08:49:37 UTC", std::nullopt},
        {"Sun, 6 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
        {"Sun, 31 Feb 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Foo 1994 08:49:37 GMT", std::nullopt},
        {"784111777", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseHttpDate(c.text), c.seconds);
    }
}

TEST(HttpDate, WritesIMFFixdateThatReadsBack)
{
    EXPECT_EQ(formatHttpDate(784111777), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(formatHttpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    for (int64_t t : {int64_t(951782400), int64_t(1835481599), int64_t(4102444800)})
        EXPECT_EQ(parseHttpDate(formatHttpDate(t)), t) << formatHttpDate(t);
}
