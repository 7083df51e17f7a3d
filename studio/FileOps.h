// File steps that survive a crash: a write is on disk before anything depends on it, a rename
// is on disk before the next step, and one folder is swapped for another in one step.
//
//   if (!replaceDurably(content / "catalogue.json", text, run / "catalogue.json", &why)) fail(why);
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace lumetta::studio {

// Creates or empties the file, writes it whole and syncs it.
bool writeDurably(const std::filesystem::path& file, const std::string& bytes, std::string* why);
// Syncs a folder, so the names created, renamed or removed in it are on disk.
bool syncFolder(const std::filesystem::path& folder);
// Syncs every file and folder below `folder` and the folder itself.
bool syncTree(const std::filesystem::path& folder);
// rename(2), then the target's folder synced.
bool renameDurably(const std::filesystem::path& from, const std::filesystem::path& to, std::string* why);
// `bytes` written to `scratch` (same file system), then renamed over `target` in one step.
bool replaceDurably(const std::filesystem::path& target, const std::string& bytes, const std::filesystem::path& scratch,
                    std::string* why);
// The two paths swap places in one step (renameat2 RENAME_EXCHANGE). Where the file system cannot,
// `a` is moved to `aside` first and `b` into its place: for that instant `a` does not exist.
bool exchangeFolders(const std::filesystem::path& a, const std::filesystem::path& b, const std::filesystem::path& aside,
                     std::string* why);
// The whole file, when it is at most `maxBytes`.
std::optional<std::string> readSmallFile(const std::filesystem::path& file, size_t maxBytes);

// flock(2) on a file, held until destroyed; a killed holder lets go at once.
class FileLock {
public:
    enum class Mode { Exclusive, Shared };
    enum class Wait { Block, Try };
    // None when the file cannot be opened, or (Try) when another holds it.
    static std::optional<FileLock> take(const std::filesystem::path& file, Mode mode, Wait wait);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    ~FileLock();

private:
    explicit FileLock(int fd);
    int m_fd;
};

} // namespace lumetta::studio
