// The app's three directories and the per-file exclusion from cloud backup.
//   std::string p = files.path("lumetta.settings", BaseDir::Documents);
#pragma once

#include <string>

namespace platform {

enum class BaseDir { Documents, Temporary, Resources };

class Files {
public:
    virtual ~Files() = default;
    virtual std::string directory(BaseDir dir) const = 0; // no trailing slash
    std::string path(const std::string& name, BaseDir dir) const { return directory(dir) + "/" + name; }
    // Marks a file so that the device's backup leaves it out. True when done (or when the
    // file system has no such mark, which counts as done).
    virtual bool excludeFromBackup(const std::string& fullPath) = 0;
};

} // namespace platform
