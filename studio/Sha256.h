// The SHA-256 of a whole file, as the app checks a download against the catalogue's "sha256".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumetta::studio {

// 64 lower case hex digits; none when the file cannot be read.
std::optional<std::string> sha256OfFile(const std::filesystem::path& path);

} // namespace lumetta::studio
