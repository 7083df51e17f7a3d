// The content directory lumetta-studio publishes into and lumetta-server serves:
//
//   catalogue.json                  the list of every episode item
//   episodes/{pk}/                  thumbnail.png, screenshot.png, video.mp4 of one item
//   .studio/lock                    held by the studio that changes the catalogue or folders
//   .studio/state.json              {"next_pk": N}: pks are never given out twice
//   .studio/runs/{run}/             one studio's work: its films and pictures before they are
//                                   placed, and its journal (see Transaction.h)
//
// The server answers nothing below .studio/, and the export does not copy it.
#pragma once

#include <filesystem>
#include <string>

namespace lumetta::studio {

class ContentDir {
public:
    explicit ContentDir(std::filesystem::path root)
        : m_root(std::move(root))
    {
    }

    const std::filesystem::path& root() const { return m_root; }
    std::filesystem::path catalogue() const { return m_root / "catalogue.json"; }
    std::filesystem::path episodes() const { return m_root / "episodes"; }
    std::filesystem::path episode(const std::string& pk) const { return episodes() / pk; }
    std::filesystem::path studio() const { return m_root / ".studio"; }
    std::filesystem::path lockFile() const { return studio() / "lock"; }
    std::filesystem::path stateFile() const { return studio() / "state.json"; }
    std::filesystem::path runs() const { return studio() / "runs"; }

private:
    std::filesystem::path m_root;
};

// The three files of an episode folder.
constexpr const char* kThumbnailFile = "thumbnail.png";
constexpr const char* kScreenshotFile = "screenshot.png";
constexpr const char* kVideoFile = "video.mp4";

} // namespace lumetta::studio
