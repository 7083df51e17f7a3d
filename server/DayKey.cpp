/*
 * Parses a year-month-day text, checks it against the calendar and writes it back in one of two
 * forms. parseDate does the checking for all three public functions, which differ only in how they
 * print or compare the result. Text that is not a real date gives nullopt, or false from isIsoDay.
 */
#include "DayKey.h"

namespace lumetta::server {

namespace {

// Digits only, between one and maxDigits of them.
std::optional<int> number(std::string_view text, size_t maxDigits)
{
    // The length limit also keeps value from overflowing, as callers allow at most four digits.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The index needs a month from 1 to 12, so parseDate tests the month before calling this.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

struct Date {
    int year, month, day;
};

std::optional<Date> parseDate(std::string_view text)
{
    auto firstDash = text.find('-');
    if (firstDash == std::string_view::npos)
        return std::nullopt;
    auto secondDash = text.find('-', firstDash + 1);
    if (secondDash == std::string_view::npos)
        return std::nullopt;
    std::string_view yearText = text.substr(0, firstDash);
    // A four-digit year as the app's clock gives it; "0999" is not one.
    if (yearText.size() != 4 || yearText.front() == '0')
        return std::nullopt;
    auto year = number(yearText, 4);
    // In "2014-2-24" the dashes are at 4 and 6, so the month is the one character at 5. A third
    // dash would land in the day text and fail there.
    auto month = number(text.substr(firstDash + 1, secondDash - firstDash - 1), 2);
    auto day = number(text.substr(secondDash + 1), 2);
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month))
        return std::nullopt;
    return Date{*year, *month, *day};
}

std::string twoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

} // namespace

std::optional<std::string> normaliseDayKey(std::string_view text)
{
    auto date = parseDate(text);
    if (!date)
        return std::nullopt;
    return std::to_string(date->year) + "-" + std::to_string(date->month) + "-" + std::to_string(date->day);
}

std::optional<std::string> isoDay(std::string_view text)
{
    auto date = parseDate(text);
    if (!date)
        return std::nullopt;
    return std::to_string(date->year) + "-" + twoDigits(date->month) + "-" + twoDigits(date->day);
}

bool isIsoDay(std::string_view text)
{
    auto iso = isoDay(text);
    // "2014-2-4" is a real date but prints as "2014-02-04", so the comparison rejects it.
    return iso && *iso == text;
}

} // namespace lumetta::server
