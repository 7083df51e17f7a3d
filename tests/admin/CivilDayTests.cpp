// ISO dates of the page against the day keys the app writes.
#include <gtest/gtest.h>

#include "CivilDay.h"

using namespace lumetta::server::admin;

TEST(CivilDay, IsoDatesAndAppKeysNameTheSameDays)
{
    struct Case {
        const char* iso;
        const char* app;
    };
    // The dates include a leap day, a year's last day and the first of March in 2000, a leap year
    // because it divides by 400.
    for (auto c : {Case{"1970-01-01", "1970-1-1"}, Case{"2014-02-24", "2014-2-24"}, Case{"2016-02-29", "2016-2-29"},
                   Case{"2014-12-31", "2014-12-31"}, Case{"2000-03-01", "2000-3-1"}}) {
        auto fromIso = civilDayFromIso(c.iso);
        ASSERT_TRUE(fromIso) << c.iso;
        EXPECT_EQ(civilDayFromAppKey(c.app), fromIso) << c.app;
        EXPECT_EQ(isoText(*fromIso), c.iso);
        EXPECT_EQ(appDayKey(*fromIso), c.app);
    }
    // 2014 has no 29 February, so these two days are neighbours.
    EXPECT_EQ(*civilDayFromIso("2014-03-01") - *civilDayFromIso("2014-02-28"), 1);
}

TEST(CivilDay, AnythingButARealDateInItsOwnFormIsNone)
{
    // Each form refuses the other's spelling: ISO wants padded numbers, the app's key wants none,
    // so "2014-02-24" fails below.
    for (const char* iso : {"", "2014-2-24", "2014-02-30", "2015-02-29", "2014/02/24", "2014-02-24x", "0999-01-01",
                            "2014-13-01", "2014-00-10", "' OR 1=1 --"})
        EXPECT_FALSE(civilDayFromIso(iso)) << iso;
    for (const char* app : {"2014-02-24", "2014-2-31", "x-1-1", ""})
        EXPECT_FALSE(civilDayFromAppKey(app)) << app;
}
