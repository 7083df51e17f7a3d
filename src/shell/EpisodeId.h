// Which episode ids the app can keep. The catalogue update and the opening of the library both
// ask this one function, so an id is never taken at one and set aside at the other. An id is
// kept when it is non-empty, valid UTF-8, holds no control character (U+0000-U+001F, U+007F,
// U+0080-U+009F) and its file-name stem (shell/FileStem.h) is at most 200 bytes, which leaves
// room in a file name for the longest suffix and a download's temporary.
//
//   if (!isKeptEpisodeId(id)) { log("[Update] элемент списка 3 пропущен: недопустимый id"); continue; }
#pragma once

#include <cstddef>
#include <string_view>

namespace lumetta {

inline constexpr std::size_t kMaxFileStemBytes = 200;

bool isKeptEpisodeId(std::string_view id);

} // namespace lumetta
