// The console password, kept only as an Argon2id hash (libsodium's crypto_pwhash_str, with its
// parameters and salt inside the string).
//
//   auto hash = hashPassword("correct horse");          // "$argon2id$v=19$m=65536,t=2,p=1$..."
//   verifyPassword(*hash, "correct horse");             // true
//
// The interactive cost suits a login asked over the network; logins are verified one at a
// time so that many at once cannot take the hash's memory many times over.
#pragma once

#include <optional>
#include <string>

namespace lumetta::server::admin {

// Passwords shorter than this are refused when set; longer than kMaxPasswordBytes, refused
// when set or presented.
constexpr size_t kMinPasswordChars = 10;
constexpr size_t kMaxPasswordBytes = 1024;

// None when libsodium cannot start or the memory for the hash is not there.
std::optional<std::string> hashPassword(const std::string& password);
bool verifyPassword(const std::string& hash, const std::string& password);
// The form of a stored hash: an Argon2id string of a sane length.
bool looksLikePasswordHash(const std::string& text);

} // namespace lumetta::server::admin
