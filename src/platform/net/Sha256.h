// SHA-256 through OpenSSL's libcrypto (EVP), fed piece by piece as a download's bytes arrive.
//
//   Sha256 hash;
//   hash.update(data, n); ...
//   std::string hex = hash.hexDigest();   // 64 lowercase hexadecimal digits; empty on failure
//
// Also hashes the first bytes of a file, for a download that goes on after them, and a whole
// file: the app checks a download with it, and the studio and the reference server state a
// video's "sha256" with it, so the three always agree.
//
//   std::optional<std::string> sha = sha256OfFile(path);   // none when the file cannot be read
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct evp_md_ctx_st;

namespace platform::net {

class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Starts afresh.
    void reset();
    void update(const void* data, std::size_t size);
    // Feeds the first `bytes` bytes of the open file `fd` (read with pread); false when they
    // could not all be read.
    bool updateFromFile(int fd, std::int64_t bytes);
    // The digest of everything fed; the hash cannot be fed further until reset().
    std::string hexDigest();
    bool ok() const { return m_ok; }

private:
    evp_md_ctx_st* m_ctx = nullptr;
    bool m_ok = false;
};

// 64 lowercase hexadecimal digits of the whole file; none when it cannot be opened or read.
std::optional<std::string> sha256OfFile(const std::string& path);

} // namespace platform::net
