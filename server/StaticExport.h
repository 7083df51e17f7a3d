// Writes every GET path of the server as files, so any web server can answer them.
//
//   auto paths = exportStaticTree(store, settings, "/srv/lumetta", &error);
//
// Request path                  file in the tree
//   /lumetta/                   lumetta/index.json
//   /lumetta/{pk}/thumbnail     lumetta/{pk}/thumbnail          (PNG, no extension)
//   /lumetta/{pk}/screenshot    lumetta/{pk}/screenshot
//   /lumetta/{pk}/video/        lumetta/{pk}/video/index.mp4
//   /admob/lumettaandroid       admob/lumettaandroid            (text)
//   /ads/android/lumetta/       ads/android/lumetta/index.json
//   /moregames                  moregames.json                  ("moregames/" holds the pictures)
//   /moregames/{pk}             moregames/{pk}
//   /probe                      probe
// server/nginx/lumetta.conf.in maps them back with the right content types.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ContentStore.h"
#include "ServerSettings.h"

namespace lumetta::server {

// The request paths written, in a stable order; none (with the reason) when a file cannot be written.
std::optional<std::vector<std::string>> exportStaticTree(const ContentStore& store, const ServerSettings& settings,
                                                         const std::filesystem::path& dir, std::string* error);

} // namespace lumetta::server
