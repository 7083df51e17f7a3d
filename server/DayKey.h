// A day key of the analytics post checked as a real calendar date and written the way the app
// writes it: year, month and day as plain decimals without leading zeros.
//
//   normaliseDayKey("2014-02-24");   // "2014-2-24"
//   normaliseDayKey("2014-2-31");    // none: February has no 31st
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumetta::server {

std::optional<std::string> normaliseDayKey(std::string_view text);

// The same date as ISO "YYYY-MM-DD", the form in which days are compared and ordered: a day key
// as the app writes it ("2014-2-24") sorts as text before "2014-10-1".
//   isoDay("2014-2-4");   // "2014-02-04"
std::optional<std::string> isoDay(std::string_view text);

// True for a real date written exactly as ISO "YYYY-MM-DD", as a day range's ends are given.
bool isIsoDay(std::string_view text);

} // namespace lumetta::server
