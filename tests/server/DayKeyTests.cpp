#include <gtest/gtest.h>

#include "DayKey.h"

using lumetta::server::normaliseDayKey;

TEST(DayKey, RealDatesAreWrittenWithoutLeadingZeros)
{
    struct Case {
        const char* text;
        const char* expected;   // nullptr: refused
    };
    const Case cases[] = {
        {"2014-2-24", "2014-2-24"},
        {"2014-02-24", "2014-2-24"},
        {"2014-02-04", "2014-2-4"},
        // First and last days of months and of the year.
        {"2014-1-1", "2014-1-1"},
        {"2014-12-31", "2014-12-31"},
        {"2014-1-31", "2014-1-31"},
        {"2014-4-30", "2014-4-30"},
        {"2014-2-28", "2014-2-28"},
        {"2016-2-29", "2016-2-29"},
        {"2000-2-29", "2000-2-29"},
        {"2014-2-29", nullptr},
        {"2100-2-29", nullptr},
        {"2014-2-31", nullptr},
        {"2014-4-31", nullptr},
        {"2014-1-32", nullptr},
        {"2014-1-0", nullptr},
        {"2014-0-1", nullptr},
        {"2014-13-1", nullptr},
        // Not the app's form.
        {"24-02-2014", nullptr},
        {"0999-1-1", nullptr},
        {"14-2-24", nullptr},
        {"2014-002-24", nullptr},
        {"2014-2-024", nullptr},
        {"2014-2", nullptr},
        {"2014-2-24-1", nullptr},
        {"2014-+2-24", nullptr},
        {"2014-2-2a", nullptr},
        {"2014--24", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto day = normaliseDayKey(c.text);
        if (c.expected) {
            ASSERT_TRUE(day);
            EXPECT_EQ(*day, c.expected);
        } else {
            EXPECT_FALSE(day) << *day;
        }
    }
}
