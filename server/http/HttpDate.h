// HTTP dates (RFC 9110 section 5.6.7): written as IMF-fixdate, read in all three forms that
// recipients must accept.
//
//   formatHttpDate(784111777)                        // "Sun, 06 Nov 1994 08:49:37 GMT"
//   parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT")  // 784111777
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumetta::server::http {

std::string formatHttpDate(int64_t secondsSinceEpoch);

// IMF-fixdate, the obsolete RFC 850 form and asctime's; none for anything else.
std::optional<int64_t> parseHttpDate(std::string_view text);

} // namespace lumetta::server::http
