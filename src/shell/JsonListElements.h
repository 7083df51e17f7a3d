// The elements of a JSON list, found by their brackets, quotes and commas alone, without reading
// them: for a stored list that the JSON reader refuses as a whole because of one element (a
// number no double holds, a broken text), so that each element can be read on its own and the
// one that cannot be kept as it was. None when the text is no list at all (its brackets and
// quotes do not close, or something follows the list).
//
//   auto elements = jsonListElements(R"([{"pk":1e400}, {"pk":2}])");   // two elements
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace lumetta {

std::optional<std::vector<std::string_view>> jsonListElements(std::string_view text);

} // namespace lumetta
