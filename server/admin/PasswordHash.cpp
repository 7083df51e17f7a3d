/*
 * Hashes and checks passwords with libsodium's Argon2id. The string it makes carries its own salt
 * and cost settings, so verifying needs just that string and the password.
 */
#include "PasswordHash.h"

#include <mutex>

#include <sodium.h>

namespace lumetta::server::admin {

namespace {

bool sodiumReady()
{
    // sodium_init returns 1 when it has already run, so only a negative value is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::mutex g_verifying;

} // namespace

std::optional<std::string> hashPassword(const std::string& password)
{
    if (!sodiumReady() || password.size() > kMaxPasswordBytes)
        return std::nullopt;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                              crypto_pwhash_MEMLIMIT_INTERACTIVE, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        return std::nullopt;
    return std::string(out);
}

bool verifyPassword(const std::string& hash, const std::string& password)
{
    if (!sodiumReady() || !looksLikePasswordHash(hash) || password.size() > kMaxPasswordBytes)
        return false;
    // An Argon2id run takes a large block of memory; one at a time keeps simultaneous logins from
    // multiplying it. The cheap refusals above do not wait.
    std::lock_guard lock(g_verifying);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool looksLikePasswordHash(const std::string& text)
{
    // crypto_pwhash_STRBYTES counts the closing NUL, hence '<'; an inner NUL would cut the text
    // short at c_str().
    return text.rfind("$argon2id$", 0) == 0 && text.size() < crypto_pwhash_STRBYTES
        && text.find('\0') == std::string::npos;
}

} // namespace lumetta::server::admin
