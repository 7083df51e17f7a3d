/*
 * Loads the catalogue as ordered JSON, turns it back into text, and reads single fields out of
 * items that may have any shape. Loading reports failure through the result and `why`, which must
 * not be null. The field readers answer none for an unexpected shape, so callers can walk
 * hand-written items without checking them first.
 */
#include "Catalogue.h"

#include <charconv>
#include <fstream>

namespace lumetta::studio {

namespace fs = std::filesystem;

std::optional<Json> readCatalogue(const fs::path& file, uint64_t maxBytes, std::string* why)
{
    std::error_code ec;
    // Only a file known to be missing counts as an empty catalogue; an error in the check falls
    // through and is reported below.
    if (!fs::exists(file, ec) && !ec)
        return Json::array();
    if (!fs::is_regular_file(file, ec)) {
        *why = file.string() + " is not a file";
        return std::nullopt;
    }
    const auto size = fs::file_size(file, ec);
    // The size is checked before the buffer of that size is allocated.
    if (ec || size > maxBytes) {
        *why = file.string() + (ec ? " cannot be read" : " is over " + std::to_string(maxBytes) + " bytes (--max-catalogue-bytes)");
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string text(size, '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) {
        *why = file.string() + " cannot be read";
        return std::nullopt;
    }
    // With exceptions off, bad JSON comes back as a discarded value; an empty file ends up there
    // too.
    Json items = Json::parse(text, nullptr, false);
    if (items.is_discarded() || !items.is_array()) {
        *why = file.string() + " is not a JSON array; mend it (or move it away) first";
        return std::nullopt;
    }
    return items;
}

std::string catalogueText(const Json& items)
{
    std::string text = "[\n";
    // Invalid UTF-8 in a string is written as U+FFFD, where the default handler would throw.
    for (size_t i = 0; i < items.size(); ++i)
        text += "  " + items[i].dump(-1, ' ', false, Json::error_handler_t::replace) + (i + 1 < items.size() ? ",\n" : "\n");
    return text + "]\n";
}

std::optional<std::string> textField(const Json& item, const char* key)
{
    if (!item.is_object())
        return std::nullopt;
    auto it = item.find(key);
    if (it == item.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

std::optional<std::string> pkText(const Json& item)
{
    if (!item.is_object())
        return std::nullopt;
    auto pk = item.find("pk");
    if (pk == item.end())
        return std::nullopt;
    // Unsigned goes first because is_number_integer is true for it too, and int64_t cannot hold
    // values above INT64_MAX.
    if (pk->is_number_unsigned())
        return std::to_string(pk->get<uint64_t>());
    if (pk->is_number_integer())
        return std::to_string(pk->get<int64_t>());
    if (pk->is_string())
        return pk->get<std::string>();
    return std::nullopt;
}

std::optional<uint64_t> pkNumber(const std::string& pk)
{
    uint64_t value = 0;
    // The whole text must be consumed, so "12a" gives none; "007" gives 7, so the number need not
    // print back as the same text.
    auto [end, ec] = std::from_chars(pk.data(), pk.data() + pk.size(), value);
    if (pk.empty() || ec != std::errc() || end != pk.data() + pk.size())
        return std::nullopt;
    return value;
}

bool isServableKey(const std::string& pk)
{
    if (pk.empty() || pk.size() > 64)
        return false;
    for (char c : pk)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
            return false;
    return true;
}

bool isEpisode(const Json& item, const std::string& id, const std::string& language)
{
    // A missing field is an empty optional, which equals no string, not even an empty `id`.
    return textField(item, "id") == id && textField(item, "language") == language;
}

} // namespace lumetta::studio
