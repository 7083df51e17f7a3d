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

} // namespace lumetta::server
