/*
 * Streams a file through OpenSSL's digest in pieces of up to 1 MiB, so memory use does not grow
 * with the film. One ok flag carries a failure from any step to the single check after the file is
 * closed.
 */
#include "Sha256.h"

#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace lumetta::studio {

std::optional<std::string> sha256OfFile(const std::filesystem::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(1 << 20);
    // Zero bytes read is the end of the file and leaves ok true, so an empty file still gets a
    // digest; a negative count makes it false.
    for (ssize_t got; ok && (got = ::read(fd, buffer.data(), buffer.size())) != 0;)
        ok = got > 0 && EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(got)) == 1;
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return std::nullopt;
    static const char* kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xa7 becomes "a7".
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

} // namespace lumetta::studio
