/*
 * Settles the app's base directories once, in the constructor, and afterwards only hands them out.
 * A folder that cannot be created does not stop the constructor, so later file calls may still
 * fail.
 */
#include "platform/sdl/DesktopFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <sys/xattr.h>

namespace platform::sdl {

namespace {

// Turns "/data//" into "/data"; the root "/" and an empty path stay as they are.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string temporaryBase() {
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    std::error_code error;
    // An unset and an empty variable count the same. The error_code form does not throw but yields
    // an empty path on failure, which the next line replaces.
    std::string base = runtimeDir && *runtimeDir ? runtimeDir : std::filesystem::temp_directory_path(error).string();
    if (base.empty()) base = "/tmp";
    return withoutTrailingSlash(base);
}

} // namespace

DesktopFiles::DesktopFiles(const DesktopDirectories& directories)
    : m_documents(withoutTrailingSlash(directories.documents)),
      m_resources(withoutTrailingSlash(directories.resources)) {
    std::error_code error;
    if (!m_documents.empty()) {
        std::filesystem::create_directories(m_documents, error);
        if (error) std::fprintf(stderr, "[desktop] cannot create %s: %s\n", m_documents.c_str(), error.message().c_str());
    }
    if (directories.temporary.empty()) {
        // Mode 0700: other users cannot read the app's temporaries. A killed run's folder goes
        // when the next run makes its own.
        const std::string base = temporaryBase();
        m_ownTemporary = std::make_unique<PrivateFolder>(base, "lumetta");
        m_temporary = m_ownTemporary->path();
        if (m_temporary.empty()) {
            std::fprintf(stderr, "[desktop] cannot create a temporary folder under %s\n", base.c_str());
            m_temporary = base;
        }
    } else {
        m_temporary = withoutTrailingSlash(directories.temporary);
        std::filesystem::create_directories(m_temporary, error);
    }
}

DesktopFiles::~DesktopFiles() = default;

std::string DesktopFiles::directory(BaseDir dir) const {
    switch (dir) {
    case BaseDir::Documents: return m_documents;
    case BaseDir::Temporary: return m_temporary;
    case BaseDir::Resources: return m_resources;
    }
    // Reached only by a value outside the enumerators above.
    return m_documents;
}

bool DesktopFiles::excludeFromBackup(const std::string& fullPath) {
    static constexpr char kValue[] = "false";
    // The length leaves out the terminating null, so the stored value is the five bytes "false".
    // Other errors, such as a missing file, return false.
    if (setxattr(fullPath.c_str(), "user.xdg.robots.backup", kValue, sizeof kValue - 1, 0) == 0) return true;
    return errno == ENOTSUP || errno == EOPNOTSUPP;
}

} // namespace platform::sdl
