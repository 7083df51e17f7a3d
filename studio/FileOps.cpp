/*
 * Changes files so that they survive a crash, and keeps studios apart with a lock. A file's bytes
 * are synced before it is renamed into place, and the folders are synced after the rename, because
 * the new name is stored in the folder and not in the file. Failures come back as false or an
 * empty optional, with the reason in why where the function takes one. FileLock owns one
 * descriptor, and the lock lasts as long as that stays open.
 */
#include "FileOps.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

#include "Interrupt.h"

namespace lumetta::studio {

namespace fs = std::filesystem;

namespace {

bool syncPath(const fs::path& path, int flags)
{
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string systemError() { return std::strerror(errno); }

} // namespace

// Truncates the file in place, so a failure can leave it empty or partly written. Use
// replaceDurably() for a file that others read.
bool writeDurably(const fs::path& file, const std::string& bytes, std::string* why)
{
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        *why = "cannot write " + file.string() + ": " + systemError();
        return false;
    }
    size_t done = 0;
    // write() may take less than it was given: if 4096 of 10000 bytes go through, the next round
    // starts at byte 4096. A signal before any byte was written only repeats the round.
    while (done < bytes.size()) {
        ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // The message is built before close(), which could overwrite errno.
        if (wrote <= 0) {
            *why = "cannot write " + file.string() + ": " + systemError();
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(wrote);
    }
    if (::fsync(fd) != 0) {
        *why = "cannot write " + file.string() + " to disk: " + systemError();
        ::close(fd);
        return false;
    }
    // close() can still report a failed write, so its result counts. The comma expression sets why
    // and then yields false.
    return ::close(fd) == 0 || (*why = "cannot write " + file.string() + ": " + systemError(), false);
}

bool syncFolder(const fs::path& folder) { return syncPath(folder, O_RDONLY | O_DIRECTORY); }

bool syncTree(const fs::path& folder)
{
    std::error_code ec;
    bool ok = true;
    // The sync stands before && ok, so one failure does not keep later entries from being synced.
    // The iterator does not yield the top folder itself, hence the last call.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        ok = syncPath(it->path(), it->is_directory() ? O_RDONLY | O_DIRECTORY : O_RDONLY) && ok;
    return !ec && ok && syncFolder(folder);
}

// Both paths must be on one file system, as rename() does not copy. False can also mean that the
// move took place and only a folder sync failed.
bool renameDurably(const fs::path& from, const fs::path& to, std::string* why)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        *why = "cannot move " + from.string() + " to " + to.string() + ": " + systemError();
        return false;
    }
    if (!syncFolder(to.parent_path()) || !syncFolder(from.parent_path())) {
        *why = "cannot sync " + to.parent_path().string() + ": " + systemError();
        return false;
    }
    return true;
}

// The target is never open for writing: readers see the old bytes or the new ones. The scratch
// file must be on the target's file system.
bool replaceDurably(const fs::path& target, const std::string& bytes, const fs::path& scratch, std::string* why)
{
    return writeDurably(scratch, bytes, why) && renameDurably(scratch, target, why);
}

// After a swap, a's former folder is at b; after the fallback it is at aside and b is gone. A
// caller that cleans up or undoes the change has to allow for both.
bool exchangeFolders(const fs::path& a, const fs::path& b, const fs::path& aside, std::string* why)
{
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) {
        if (syncFolder(a.parent_path()) && syncFolder(b.parent_path()))
            return true;
        *why = "cannot sync " + a.parent_path().string() + ": " + systemError();
        return false;
    }
    // These codes mean that the kernel or file system cannot exchange two names. Other errors are
    // real failures, which two plain renames would not cure.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        *why = "cannot swap " + a.string() + " and " + b.string() + ": " + systemError();
        return false;
    }
    // Between the two moves nothing exists at a, and a failure of the second leaves it so, with
    // the old folder at aside.
    return renameDurably(a, aside, why) && renameDurably(b, a, why);
}

// An empty file gives an empty string; one that is unreadable or too large gives nothing.
std::optional<std::string> readSmallFile(const fs::path& file, size_t maxBytes)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<size_t>(got));
        // Counts the bytes really read, so the limit holds even if the file grows meanwhile; at
        // most one buffer is read beyond it.
        if (text.size() > maxBytes)
            break;
    }
    ::close(fd);
    if (got < 0 || text.size() > maxBytes)
        return std::nullopt;
    return text;
}

// Creates the lock file but not its folder. Close-on-exec keeps programs started meanwhile from
// inheriting the descriptor, which would hold the lock after this object is gone.
std::optional<FileLock> FileLock::take(const fs::path& file, Mode mode, Wait wait)
{
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::nullopt;
    int operation = (mode == Mode::Exclusive ? LOCK_EX : LOCK_SH) | (wait == Wait::Try ? LOCK_NB : 0);
    int result;
    // Ctrl-C while waiting for another studio ends the wait.
    while ((result = ::flock(fd, operation)) != 0 && errno == EINTR && !interrupted()) {
    }
    if (result != 0) {
        ::close(fd);
        return std::nullopt;
    }
    return FileLock(fd);
}

FileLock::FileLock(int fd)
    : m_fd(fd)
{
}

FileLock::FileLock(FileLock&& other) noexcept
    : m_fd(other.m_fd)
{
    // -1 marks an object that owns nothing, so the descriptor is closed once, by its new owner.
    other.m_fd = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept
{
    // Without this test, assigning an object to itself would close its own descriptor and drop the
    // lock.
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

// Closing the descriptor releases the lock; the lock file itself stays for the next taker.
FileLock::~FileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace lumetta::studio
