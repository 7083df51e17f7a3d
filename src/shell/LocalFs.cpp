#include "shell/LocalFs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/JsonDepth.h"
#include "platform/WriteAll.h"

namespace lumetta {

namespace {

namespace fs = std::filesystem;

// The rename itself lives in the directory's entry; without this a power cut could bring the
// old name back, or none at all.
void syncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A table kept behind a symbolic link is written where the link points, so the link stays.
std::string resolvedTarget(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
    const fs::path resolved = fs::weakly_canonical(path, ec);
    return ec ? path : resolved.string();
}

} // namespace

void LocalFs::log(const std::string& line) const {
    if (m_console) m_console->print(line);
}

LocalFs::TextRead LocalFs::readText(const std::string& name, platform::BaseDir dir, std::size_t maxBytes) {
    if (name.empty()) return {};
    const std::string path = m_files.path(name, dir);
    const auto found = [&](Found f, const std::string& why) {
        m_found[path] = f;
        if (f == Found::Unreadable) log("[localfs] не удалось прочитать " + name + ": " + why);
        else if (f == Found::Damaged) log("[localfs] файл " + name + " повреждён: " + why);
        return TextRead{f, std::nullopt};
    };

    // Non-blocking, so a pipe in the table's place cannot hold the start; regular files
    // ignore the flag.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            m_found.erase(path);
            return {};
        }
        return found(Found::Unreadable, std::strerror(errno));
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const std::string why = S_ISDIR(st.st_mode) ? "это каталог" : "это не обычный файл";
        ::close(fd);
        return found(Found::Unreadable, why);
    }
    if (static_cast<std::size_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return found(Found::Damaged, "слишком большой (" + std::to_string(st.st_size) + " байт)");
    }

    std::string text;
    char buffer[65536];
    int readError = m_readFaultHook && m_readFaultHook(name) ? EIO : 0;
    while (!readError) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) readError = errno;
        else if (n == 0) break;
        else if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
            ::close(fd);
            return found(Found::Damaged, "слишком большой");
        } else text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (readError) return found(Found::Unreadable, std::strerror(readError));
    m_found[path] = Found::Loaded;
    return {Found::Loaded, std::move(text)};
}

LocalFs::Read LocalFs::readTable(const std::string& name, platform::BaseDir dir, std::size_t maxBytes) {
    TextRead raw = readText(name, dir, maxBytes);
    if (!raw.text) return {raw.found, std::nullopt};
    std::string why;
    Read read = decodeText(*raw.text, &why);
    if (read.found == Found::Damaged) markDamaged(name, dir, why);
    return read;
}

LocalFs::Read LocalFs::decodeText(const std::string& text, std::string* why) {
    const auto damaged = [&](const char* reason) {
        if (why) *why = reason;
        return Read{Found::Damaged, std::nullopt};
    };
    if (text.empty()) return damaged("пустой");
    if (platform::nestsDeeperThan(text, kMaxDepth)) return damaged("слишком глубокая вложенность");
    auto table = nlohmann::json::parse(text, nullptr, false);
    if (table.is_discarded()) return damaged("не JSON");
    return {Found::Loaded, std::move(table)};
}

std::optional<nlohmann::json> LocalFs::loadTable(const std::string& name, platform::BaseDir dir,
                                                std::size_t maxBytes) {
    return readTable(name, dir, maxBytes).table;
}

void LocalFs::markDamaged(const std::string& name, platform::BaseDir dir, const std::string& why) {
    const std::string path = m_files.path(name, dir);
    auto it = m_found.find(path);
    if (it == m_found.end() || it->second != Found::Loaded) return;
    it->second = Found::Damaged;
    if (!why.empty()) log("[localfs] файл " + name + " повреждён: " + why);
}

bool LocalFs::keepDamagedCopy(const std::string& path, const std::string& name) {
    const std::string copy = path + ".damaged";
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(copy, ec))) fs::remove_all(copy, ec);
    if (std::rename(path.c_str(), copy.c_str()) != 0) {
        if (errno == ENOENT) return true; // gone since it was read: nothing left to keep
        log("[localfs] не удалось отложить " + name + " в " + name + ".damaged: " + std::strerror(errno));
        return false;
    }
    log("[localfs] прежний " + name + " сохранён как " + name + ".damaged");
    return true;
}

void LocalFs::remember(const std::string& target, const std::string& text) {
    struct stat st{};
    if (text.size() > kRememberedBytes || ::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    m_written[target] = {text, static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino)};
}

bool LocalFs::stillWritten(const std::string& target, const std::string& text) const {
    const auto it = m_written.find(target);
    if (it == m_written.end() || it->second.text != text) return false;
    // Anything that replaced the file since (the user, another program, a restore) gives it
    // another inode; anything that wrote into it changes what it reads. Either way it is
    // written again.
    const int fd = ::open(target.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st{};
    bool same = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                static_cast<unsigned long long>(st.st_dev) == it->second.device &&
                static_cast<unsigned long long>(st.st_ino) == it->second.inode &&
                static_cast<std::size_t>(st.st_size) == text.size();
    if (same) {
        std::string onDisk(text.size() + 1, '\0');
        std::size_t got = 0;
        for (;;) {
            const ssize_t n = ::read(fd, onDisk.data() + got, onDisk.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
            if (got == onDisk.size()) break;
        }
        same = got == text.size() && std::memcmp(onDisk.data(), text.data(), got) == 0;
    }
    ::close(fd);
    return same;
}

bool LocalFs::saveTable(const nlohmann::json& table, const std::string& name, platform::BaseDir dir) {
    if (table.is_null() || table.is_discarded()) return false;
    // A text that is not valid UTF-8 would make the dump throw; it is stored with U+FFFD instead.
    return saveText(table.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), name, dir);
}

bool LocalFs::saveText(const std::string& text, const std::string& name, platform::BaseDir dir) {
    if (name.empty()) return false;

    const std::string directory = m_files.directory(dir);
    const std::string path = directory + "/" + name;
    if (auto it = m_found.find(path); it != m_found.end()) {
        // A file that is there but could not be read may be whole: it is not written over.
        if (it->second == Found::Unreadable) return false;
        if (it->second == Found::Damaged) {
            if (!keepDamagedCopy(path, name)) return false;
            m_found.erase(it);
        }
    }

    const std::string target = resolvedTarget(path);
    if (stillWritten(target, text)) return true;
    m_written.erase(target);
    const std::string targetDir = fs::path(target).parent_path().string();
    const std::string temporary = target + ".tmp";

    if (fails(SaveStep::Open)) return false;
    // Whatever a crash or anything else left under the temporary's name (a file, a link, a
    // directory) goes first; the new temporary is then made afresh and never followed.
    std::error_code ec;
    fs::remove_all(temporary, ec);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;

    const bool written = !fails(SaveStep::Write) && platform::writeAll(fd, text.data(), text.size());
    const bool synced = written && !fails(SaveStep::Sync) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !synced || !closed) {
        ::unlink(temporary.c_str());
        return false;
    }
    if (fails(SaveStep::Rename) || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncDirectory(targetDir);
    remember(target, text);
    return true;
}

} // namespace lumetta
