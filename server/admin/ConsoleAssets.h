// The console page's own files (page/), built into the server so that it needs no files of
// its own beside it and loads nothing from outside.
//
//   if (auto asset = consoleAsset("console.js")) answer(asset->bytes, asset->type);
#pragma once

#include <optional>
#include <string_view>

namespace lumetta::server::admin {

struct ConsoleAsset {
    std::string_view bytes;
    const char* type;
};

// "index.html", "console.js" or "console.css"; none for any other name.
std::optional<ConsoleAsset> consoleAsset(std::string_view name);

} // namespace lumetta::server::admin
