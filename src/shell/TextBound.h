// The bound on a text that comes from outside (a list's title or description, a push message):
// at most `maxBytes` bytes, cut where a UTF-8 character begins, so what is kept is whole
// characters and a long text costs no more to lay out than a short one.
//
//   bool cut = false;
//   record.header = boundedText(item["title"].get<std::string>(), settings.textMaxBytes, &cut);
//   if (cut) log("[Update] ... обрезан");
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumetta {

std::string boundedText(std::string_view text, std::size_t maxBytes, bool* wasCut = nullptr);

} // namespace lumetta
