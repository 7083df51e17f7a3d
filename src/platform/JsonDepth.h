// How deep the arrays and objects of a JSON text nest, counted on the text itself (outside
// strings) before it is parsed: a text of a million opening brackets is turned away before
// anything copies, prints or destroys it level by level, each of which recurses.
//
//   if (nestsDeeperThan(body, 64)) return refuse("too deep");
#pragma once

#include <string_view>

namespace platform {

bool nestsDeeperThan(std::string_view text, int limit);

} // namespace platform
