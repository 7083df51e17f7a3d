/*
 * Converts between calendar days and a count of days from 1970-01-01, so that ranges can be walked
 * in plain integer steps. Both parsers leave it to normaliseDayKey to accept the date and then use
 * daysFromCivil; both formatters go through civilFromDays, its inverse, and differ in zero
 * padding.
 */
#include "CivilDay.h"

#include <cstdio>

#include "DayKey.h"

namespace lumetta::server::admin {

namespace {

struct Date {
    int64_t year;
    unsigned month;
    unsigned day;
};

// Howard Hinnant's days_from_civil and civil_from_days, proleptic Gregorian.
int64_t daysFromCivil(Date d)
{
    // Years start in March here, which puts the leap day last. For 2014-02-24: y = 2013, era = 5,
    // yoe = 13, doy = 337 + 23 = 360, doe = 5108, and the result is 730485 + 5108 - 719468 =
    // 16125.
    const int64_t y = d.year - (d.month <= 2 ? 1 : 0);
    // The - 399 makes the division round down for negative years, where C++ rounds toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Undoes the steps above: 16125 gives era 5, doe 5108, yoe 13, doy 360 and mp 11, so day 24, month
// 2, and the year moves from 2013 back to 2014.
Date civilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const unsigned day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const unsigned month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

// The key as normaliseDayKey gives it, split into its numbers.
std::optional<int64_t> fromNormalKey(const std::string& key)
{
    int year = 0;
    unsigned month = 0, day = 0;
    if (std::sscanf(key.c_str(), "%d-%u-%u", &year, &month, &day) != 3)
        return std::nullopt;
    return daysFromCivil({year, month, day});
}

} // namespace

std::optional<int64_t> civilDayFromIso(std::string_view text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    auto key = normaliseDayKey(text);
    return key ? fromNormalKey(*key) : std::nullopt;
}

std::optional<int64_t> civilDayFromAppKey(std::string_view text)
{
    auto key = normaliseDayKey(text);
    // A text that normalising would change is not a stored key: "2014-02-24" becomes "2014-2-24"
    // and is refused.
    if (!key || *key != text)
        return std::nullopt;
    return fromNormalKey(*key);
}

std::string isoText(int64_t day)
{
    const Date d = civilFromDays(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u", static_cast<long long>(d.year), d.month, d.day);
    return text;
}

std::string appDayKey(int64_t day)
{
    const Date d = civilFromDays(day);
    return std::to_string(d.year) + "-" + std::to_string(d.month) + "-" + std::to_string(d.day);
}

} // namespace lumetta::server::admin
