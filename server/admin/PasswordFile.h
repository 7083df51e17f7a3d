// The file that holds the console password's hash: written whole with mode 0600, read back
// only when it is the owner's alone.
//
//   if (!writePasswordFile("lumetta-server.password", *hash, &error)) ...;
//   auto hash = readPasswordFile("lumetta-server.password", &error);   // none: the console stays off
#pragma once

#include <optional>
#include <string>

namespace lumetta::server::admin {

// Through a temporary file renamed over the old one, so a crash leaves the old hash or the new.
bool writePasswordFile(const std::string& path, const std::string& hash, std::string* error);
// None with the reason when the file is missing, open to others, or not a hash.
std::optional<std::string> readPasswordFile(const std::string& path, std::string* error);

} // namespace lumetta::server::admin
