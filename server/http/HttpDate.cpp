/*
 * Converts between seconds since 1970 and the text of HTTP dates with calendar arithmetic of its
 * own, so neither locale nor time zone plays a part. Writing splits the seconds into a day number
 * and a time of day, then turns the day number into a calendar date. Reading tries three layouts
 * in turn with a small cursor over the text; the first that matches to the last character has its
 * fields range-checked and converted back to seconds.
 */
#include "HttpDate.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace lumetta::server::http {

namespace {

constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<const char*, 7> kLongDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so a leap day falls at the end of its year and shifts no later
    // month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * months since March + 2) / 5 gives the days before that month: 0, 31, 61, 92. For 6
    // November, 245 + 6 - 1 = 250.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days, and 719468 days separate 0000-03-01 from 1970-01-01.
    // 1994-11-06 gives 4 * 146097 + 144155 - 719468 = 9075.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil, through the same March-based years and 400-year eras.
void civilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days so that dividing by 365 gives the year; the last term keeps an era's
    // final day, 146096, in year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    *d = doy - (153 * mp + 2) / 5 + 1;
    *m = mp < 10 ? mp + 3 : mp - 9;
    *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

// A cursor over the text whose single steps consume input only when they match, so month() can try
// one name after another from the same place.
class Reader {
public:
    explicit Reader(std::string_view text)
        : m_text(text)
    {
    }
    bool literal(std::string_view expected)
    {
        if (m_text.substr(0, expected.size()) != expected)
            return false;
        m_text.remove_prefix(expected.size());
        return true;
    }
    // Exactly `digits` digits (or, with a leading blank allowed, asctime's " 6").
    bool number(size_t digits, unsigned* value, bool blankPadded = false)
    {
        if (m_text.size() < digits)
            return false;
        unsigned v = 0;
        for (size_t i = 0; i < digits; ++i) {
            char c = m_text[i];
            if (blankPadded && i == 0 && c == ' ')
                continue;
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + static_cast<unsigned>(c - '0');
        }
        m_text.remove_prefix(digits);
        *value = v;
        return true;
    }
    bool month(unsigned* value)
    {
        for (unsigned i = 0; i < kMonths.size(); ++i)
            if (literal(kMonths[i])) {
                *value = i + 1;
                return true;
            }
        return false;
    }
    bool time(unsigned* h, unsigned* m, unsigned* s)
    {
        return number(2, h) && literal(":") && number(2, m) && literal(":") && number(2, s);
    }
    bool done() const { return m_text.empty(); }

private:
    std::string_view m_text;
};

// Rejects fields outside their ranges. The month is tested before it indexes the table, and a leap
// second, 60, counts as 59.
std::optional<int64_t> toSeconds(int64_t year, unsigned month, unsigned day, unsigned h, unsigned m, unsigned s)
{
    static constexpr unsigned kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || h > 23 || m > 59 || s > 60)
        return std::nullopt;
    return daysFromCivil(year, month, day) * 86400 + h * 3600 + m * 60 + std::min(s, 59u);
}

} // namespace

std::string formatHttpDate(int64_t seconds)
{
    // Rounds down before 1970 too, keeping the time of day in 0 to 86399: -1 becomes day -1,
    // 23:59:59.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t inDay = seconds - days * 86400;
    int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    // Adding 11 keeps the sum positive for negative days and puts day 0 on index 4, Thursday.
    const int weekday = static_cast<int>(((days % 7) + 11) % 7);   // 1970-01-01 was a Thursday
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02u %s %04lld %02d:%02d:%02d GMT", kDays[static_cast<size_t>(weekday)], day,
                  kMonths[month - 1], static_cast<long long>(year), static_cast<int>(inDay / 3600),
                  static_cast<int>(inDay / 60 % 60), static_cast<int>(inDay % 60));
    return text;
}

std::optional<int64_t> parseHttpDate(std::string_view text)
{
    // Failed attempts may leave values here; a full match overwrites all six.
    unsigned day = 0, month = 0, year = 0, h = 0, m = 0, s = 0;
    // IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT"
    for (const char* name : kDays) {
        // Each name needs a fresh reader, since a partial match has already consumed text. The
        // weekday is not compared with the date.
        Reader r(text);
        if (r.literal(name) && r.literal(", ") && r.number(2, &day) && r.literal(" ") && r.month(&month) && r.literal(" ")
            && r.number(4, &year) && r.literal(" ") && r.time(&h, &m, &s) && r.literal(" GMT") && r.done())
            return toSeconds(year, month, day, h, m, s);
    }
    // RFC 850: "Sunday, 06-Nov-94 08:49:37 GMT"; a two-digit year more than 50 years ahead is
    // taken as past (RFC 9110 5.6.7), which for today's dates means 19xx above 70.
    for (const char* name : kLongDays) {
        Reader r(text);
        if (r.literal(name) && r.literal(", ") && r.number(2, &day) && r.literal("-") && r.month(&month) && r.literal("-")
            && r.number(2, &year) && r.literal(" ") && r.time(&h, &m, &s) && r.literal(" GMT") && r.done())
            return toSeconds(year + (year >= 70 ? 1900 : 2000), month, day, h, m, s);
    }
    // asctime: "Sun Nov  6 08:49:37 1994"
    for (const char* name : kDays) {
        Reader r(text);
        if (r.literal(name) && r.literal(" ") && r.month(&month) && r.literal(" ") && r.number(2, &day, true)
            && r.literal(" ") && r.time(&h, &m, &s) && r.literal(" ") && r.number(4, &year) && r.done())
            return toSeconds(year, month, day, h, m, s);
    }
    return std::nullopt;
}

} // namespace lumetta::server::http
