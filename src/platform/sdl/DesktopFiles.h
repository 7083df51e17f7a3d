// The app's directories on the desktop. Documents is the given folder (made with its parents);
// temporary is a private folder (mode 0700) under $XDG_RUNTIME_DIR, else the system's temporary
// directory, removed again when the backend ends (after a kill, by the next run); resources is
// the build's folder, read only.
//
//   DesktopFiles files({.documents = dataDir, .resources = resourcesDir});
//   files.excludeFromBackup(files.path("1.ru.mp4", BaseDir::Documents));
#pragma once

#include <memory>
#include <string>

#include "platform/Files.h"
#include "platform/PrivateFolder.h"

namespace platform::sdl {

struct DesktopDirectories {
    std::string documents;
    std::string temporary; // empty: a fresh private folder
    std::string resources;
};

class DesktopFiles : public Files {
public:
    explicit DesktopFiles(const DesktopDirectories& directories);
    ~DesktopFiles() override;

    std::string directory(BaseDir dir) const override;
    // Desktop backup tools honour the xdg "robots" attribute; a file system without extended
    // attributes has nothing to exclude, which counts as done.
    bool excludeFromBackup(const std::string& fullPath) override;

private:
    std::string m_documents;
    std::string m_temporary;
    std::string m_resources;
    std::unique_ptr<PrivateFolder> m_ownTemporary; // removes itself
};

} // namespace platform::sdl
