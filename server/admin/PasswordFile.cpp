/*
 * Stores the console password's hash on disk and reads it back under checks. Writing fills a fresh
 * ".new" file, syncs it and renames it over the real name; reading opens the file once and judges
 * type, owner, mode and content through that descriptor. Both report failure through `error`,
 * which may be null.
 */
#include "PasswordFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "PasswordHash.h"

namespace lumetta::server::admin {

namespace {

bool fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

std::string directoryOf(const std::string& path)
{
    // "/etc/x" gives "/etc", "/x" gives "/", and a bare name gives ".".
    auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool writePasswordFile(const std::string& path, const std::string& hash, std::string* error)
{
    // A leftover from an interrupted run would make O_EXCL fail, so it is removed first.
    const std::string temporary = path + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL with mode 0600: the hash is never in a file that someone else could have opened.
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return fail(error, "cannot write " + temporary + ": " + std::strerror(errno));
    const std::string text = hash + "\n";
    // The data must be on disk before the rename, or a crash could leave the real name on an
    // incomplete file. A short write counts as a failure.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Taken before unlink, which may overwrite errno.
        const std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return fail(error, "cannot write " + path + ": " + why);
    }
    // The rename is durable only once the directory is on disk too.
    int dir = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::optional<std::string> readPasswordFile(const std::string& path, std::string* error)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        fail(error, errno == ENOENT ? "no console password is set (" + path + " does not exist)"
                                    : "cannot read " + path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat info {};
    // Longer than any text looksLikePasswordHash accepts, with its line end.
    std::string text(256, '\0');
    ssize_t got = -1;
    // Asking the open descriptor, not the path, ties the checks to the very file that is read. The
    // mask 077 covers group and others: 0640 & 077 = 040 is refused, 0600 & 077 = 0 passes.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) == 0 && info.st_uid == ::geteuid())
        got = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (!S_ISREG(info.st_mode)) {
        fail(error, path + " is not a regular file");
        return std::nullopt;
    }
    if ((info.st_mode & 077) != 0 || info.st_uid != ::geteuid()) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
        fail(error, path + " must belong to this user and be private to it (mode " + mode + "; chmod 600 " + path + ")");
        return std::nullopt;
    }
    // A failed read becomes an empty text, which looksLikePasswordHash refuses.
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!looksLikePasswordHash(text)) {
        fail(error, path + " does not hold a console password hash: set one with 'lumetta-server admin-password'");
        return std::nullopt;
    }
    return text;
}

} // namespace lumetta::server::admin
