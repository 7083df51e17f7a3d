#include "platform/PrivateFolder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRandomTail = 6; // mkdtemp's XXXXXX

bool isFolderName(const std::string& name, const std::string& prefix) {
    return name.size() == prefix.size() + 1 + kRandomTail && name.compare(0, prefix.size(), prefix) == 0 &&
           name[prefix.size()] == '-';
}

int openFolder(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

} // namespace

PrivateFolder::PrivateFolder(const std::string& base, const std::string& prefix) {
    removeAbandonedFolders(base, prefix);
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return;
    const std::string path = name.data();
    // The lock comes before the mark: a marked folder whose lock is free has lost its holder.
    m_lock = openFolder(path);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX) != 0) {
        if (m_lock >= 0) ::close(m_lock);
        m_lock = -1;
        std::error_code ec;
        fs::remove_all(path, ec);
        return;
    }
    const int mark = ::open((path + "/" + kMark).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (mark >= 0) ::close(mark);
    m_path = path;
}

PrivateFolder::~PrivateFolder() {
    if (!m_path.empty()) {
        std::error_code ec;
        fs::remove_all(m_path, ec); // still holding the lock, so no sweep races the removal
    }
    if (m_lock >= 0) ::close(m_lock);
}

int removeAbandonedFolders(const std::string& base, const std::string& prefix) {
    int removed = 0;
    std::error_code error;
    fs::directory_iterator it(base, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
        const fs::path path = it->path();
        if (!isFolderName(path.filename().string(), prefix)) continue;
        const int fd = openFolder(path.string());
        if (fd < 0) continue; // not a folder, a link, or not ours to read
        struct stat st{};
        const bool ours = ::fstat(fd, &st) == 0 && st.st_uid == ::getuid();
        // Held by a live process, or taken by none yet: left alone.
        if (ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::faccessat(fd, PrivateFolder::kMark, F_OK, 0) == 0) {
            std::error_code ec;
            if (fs::remove_all(path, ec) > 0 && !ec) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

} // namespace platform
