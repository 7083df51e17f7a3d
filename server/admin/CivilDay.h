// Calendar days as numbers, for ranges of the console's views: the page speaks ISO dates
// ("2014-02-24"), the app's counts are stored under its own day keys ("2014-2-24").
//
//   auto first = civilDayFromIso("2014-02-24");        // days since 1970-01-01
//   isoText(*first + 1);                               // "2014-02-25"
//   appDayKey(*first);                                 // "2014-2-24"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta::server::admin {

// Exactly "YYYY-MM-DD" naming a real date; none otherwise.
std::optional<int64_t> civilDayFromIso(std::string_view text);
// "YYYY-M-D" as the server keeps it (see DayKey.h); none when it is not one.
std::optional<int64_t> civilDayFromAppKey(std::string_view text);

std::string isoText(int64_t day);
std::string appDayKey(int64_t day);

} // namespace lumetta::server::admin
