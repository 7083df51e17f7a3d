/*
 * Wraps a libcrypto digest context whose usability is tracked by m_ok. reset() sets it, the first
 * failed step clears it and later updates are skipped, so a caller may feed everything and check
 * once at the end. sha256OfFile() runs that sequence over a whole file.
 */
#include "platform/net/Sha256.h"

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

namespace platform::net {

Sha256::Sha256() : m_ctx(EVP_MD_CTX_new()) { reset(); }

Sha256::~Sha256() {
    if (m_ctx) EVP_MD_CTX_free(m_ctx);
}

void Sha256::reset() { m_ok = m_ctx && EVP_DigestInit_ex(m_ctx, EVP_sha256(), nullptr) == 1; }

void Sha256::update(const void* data, std::size_t size) {
    if (m_ok && size > 0) m_ok = EVP_DigestUpdate(m_ctx, data, size) == 1;
}

bool Sha256::updateFromFile(int fd, std::int64_t bytes) {
    std::vector<unsigned char> buffer(1 << 20);
    std::int64_t at = 0;
    while (m_ok && at < bytes) {
        // The last round asks only for the rest: with full reads, 2,500,000 bytes take two of
        // 1,048,576 and one of 402,848.
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(bytes - at, static_cast<std::int64_t>(buffer.size())));
        // pread leaves the descriptor's own position alone, so writing through the same descriptor
        // can go on where it was.
        const ssize_t n = ::pread(fd, buffer.data(), want, static_cast<off_t>(at));
        // Zero means the file ends before `bytes`; a digest of fewer bytes would be misleading, so
        // the hash stays failed until reset().
        if (n <= 0) {
            m_ok = false;
            break;
        }
        update(buffer.data(), static_cast<std::size_t>(n));
        at += n;
    }
    return m_ok;
}

std::string Sha256::hexDigest() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!m_ok || EVP_DigestFinal_ex(m_ctx, digest, &length) != 1) {
        m_ok = false;
        return {};
    }
    m_ok = false; // finished: reset() before feeding again
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

std::optional<std::string> sha256OfFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    Sha256 hash;
    std::vector<unsigned char> buffer(1 << 20);
    bool read = true;
    // An empty file ends the loop at once and still gets a digest, that of no bytes.
    for (ssize_t n; hash.ok() && (n = ::read(fd, buffer.data(), buffer.size())) != 0;) {
        if (n < 0) {
            read = false;
            break;
        }
        hash.update(buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(fd);
    std::string hex = read ? hash.hexDigest() : std::string();
    if (hex.empty()) return std::nullopt;
    return hex;
}

} // namespace platform::net
