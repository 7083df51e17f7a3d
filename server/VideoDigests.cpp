#include "VideoDigests.h"

#include <memory>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

namespace lumetta::server {

namespace fs = std::filesystem;

std::optional<FileVersion> versionOf(const fs::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileVersion{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                       static_cast<uint64_t>(info.st_size),
                       static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

std::optional<std::string> sha256OfFile(const fs::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) == 1;
    std::vector<unsigned char> buffer(1 << 20);
    while (ok) {
        ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0)
            break;
        if (got < 0) {
            ok = false;
            break;
        }
        ok = EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<size_t>(got)) == 1;
    }
    ::close(fd);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1)
        return std::nullopt;
    static const char* kHex = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

std::optional<VideoDigest> VideoDigests::of(const fs::path& path)
{
    auto before = versionOf(path);
    if (!before)
        return std::nullopt;
    auto found = m_entries.find(path.string());
    if (found != m_entries.end() && found->second.version == *before)
        return found->second.digest;
    auto sha = sha256OfFile(path);
    // A file replaced while it was read gives a digest of neither version: keep none.
    if (!sha || versionOf(path) != before)
        return std::nullopt;
    VideoDigest digest{before->size, *sha};
    m_entries[path.string()] = {*before, digest};
    return digest;
}

void VideoDigests::keepOnly(const std::vector<fs::path>& paths)
{
    std::set<std::string> keep;
    for (const auto& path : paths)
        keep.insert(path.string());
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = keep.count(it->first) ? std::next(it) : m_entries.erase(it);
}

} // namespace lumetta::server
