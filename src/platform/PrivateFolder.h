// A folder of this process's own under a base directory (the system's temporary directory, say),
// mode 0700, named PREFIX-XXXXXX. It is removed when the object goes; one that a killed process
// left behind is removed when the next one of the same prefix is made. A folder counts as left
// behind when it carries the mark of this kind of folder and no live process holds its lock (a
// lock on the folder itself, which the kernel lets go when its holder dies). Folders without the
// mark, such as those of earlier builds, are never touched: nothing tells whether they are in use.
//
//   PrivateFolder tmp(std::filesystem::temp_directory_path().string(), "lumetta-headless-tmp");
//   if (!tmp.path().empty()) use(tmp.path());
#pragma once

#include <string>

namespace platform {

class PrivateFolder {
public:
    PrivateFolder(const std::string& base, const std::string& prefix);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Empty when no folder could be made.
    const std::string& path() const { return m_path; }

    // The name of the mark inside every such folder.
    static constexpr const char* kMark = ".lumetta-private-folder";

private:
    std::string m_path;
    int m_lock = -1;
};

// Removes the left-behind folders PREFIX-XXXXXX of this user in `base`; returns how many.
int removeAbandonedFolders(const std::string& base, const std::string& prefix);

} // namespace platform
