// catalogue.json as the studio reads and writes it: the server's list of every episode per
// language and device class. Items the studio did not write (by hand, another tool) are kept
// as they are, keys and order included.
//
//   auto items = readCatalogue(content.catalogue(), settings.maxCatalogueBytes, &why);
//   std::string bytes = catalogueText(*items);   // one item a line
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace lumetta::studio {

using Json = nlohmann::ordered_json;

// The items, an empty array when the file is missing; none (with the reason) when it cannot be
// read, is too large, or is not a JSON array.
std::optional<Json> readCatalogue(const std::filesystem::path& file, uint64_t maxBytes, std::string* why);

// "[\n" + one item a line + "]\n": small diffs, and readable by hand.
std::string catalogueText(const Json& items);

// A text field of an item; none when it is missing or not text.
std::optional<std::string> textField(const Json& item, const char* key);

// The pk as the text of its path below episodes/; none when it is neither a whole number nor text.
std::optional<std::string> pkText(const Json& item);
// The pk as a whole number, for items whose pk is one (or a text of digits).
std::optional<uint64_t> pkNumber(const std::string& pk);

// A pk the server serves: [A-Za-z0-9_-]{1,64}.
bool isServableKey(const std::string& pk);

// Whether the item is the episode `id` in `language` (any device class).
bool isEpisode(const Json& item, const std::string& id, const std::string& language);

} // namespace lumetta::studio
