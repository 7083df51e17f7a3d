// Which episode ids the app keeps. The app derives its file names from the id, so an id it
// cannot name files after is one it refuses; the studio refuses the same ids before publishing.
//
//   if (auto why = idProblem(id)) refuse(*why);
//
// An id is kept when it is non-empty, well-formed UTF-8, holds no control character
// (U+0000-U+001F, U+007F, U+0080-U+009F), and its file-name stem is at most 200 bytes. The stem
// writes every byte outside [A-Za-z0-9_.-] as "%" and two upper case hex digits, and the whole
// ids "." and ".." as "%2E" and "%2E%2E".
#pragma once

#include <optional>
#include <string>

namespace lumetta::studio {

constexpr size_t kMaxIdStemBytes = 200;

// The file-name stem the app makes of an id.
std::string idStem(const std::string& id);

// Why the app would refuse the id, or none when it keeps it.
std::optional<std::string> idProblem(const std::string& id);

} // namespace lumetta::studio
