// Names that come from outside (a server's list, a stored record) and end up as file names in
// the documents or temporary directory. Only plain names pass: letters, digits, "_", "-" and
// ".", at most 100 bytes, never "." or "..". Anything else could climb out of the directory,
// hide a control character in a console line, or name a file the app never wrote.
//
//   if (!isSafeFileName(item.id)) { console.log("[update] skipped: unsafe id"); continue; }
#pragma once

#include <cstddef>
#include <string_view>

namespace lumetta {

inline constexpr std::size_t kMaxSafeFileNameBytes = 100;

bool isSafeFileName(std::string_view name);

} // namespace lumetta
