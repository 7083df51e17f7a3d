#include "shell/LocalFs.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

namespace lumetta {

namespace {

bool writeAll(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// The rename itself lives in the directory's entry; without this a power cut could bring the
// old name back, or none at all.
void syncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

bool LocalFs::saveTable(const nlohmann::json& table, const std::string& name, platform::BaseDir dir) {
    if (table.is_null() || table.is_discarded()) return false;
    // A text that is not valid UTF-8 would make the dump throw; it is stored with U+FFFD instead.
    return saveText(table.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), name, dir);
}

bool LocalFs::saveText(const std::string& text, const std::string& name, platform::BaseDir dir) {
    if (name.empty()) return false;

    const std::string directory = m_files.directory(dir);
    const std::string target = directory + "/" + name;
    const std::string temporary = target + ".tmp";

    if (fails(SaveStep::Open)) return false;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;

    const bool written = !fails(SaveStep::Write) && writeAll(fd, text);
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
    syncDirectory(directory);
    return true;
}

std::optional<nlohmann::json> LocalFs::loadTable(const std::string& name, platform::BaseDir dir) const {
    if (name.empty()) return std::nullopt;
    std::ifstream in(m_files.path(name, dir), std::ios::binary);
    if (!in) return std::nullopt;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty()) return std::nullopt;
    auto table = nlohmann::json::parse(text, nullptr, false);
    if (table.is_discarded()) return std::nullopt;
    return table;
}

} // namespace lumetta
