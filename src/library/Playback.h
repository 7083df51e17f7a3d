// Watching and deleting a downloaded episode. play_movie hands the episode's video to the
// platform's full-screen player with the music stopped for the time of the film; delete_video
// answers the confirmation alert of the card's "delete" button, slides the card's buttons away
// (they take no taps from then on), then stores the record without its downloaded and favourite
// flags and only after that removes the video.
//
//   ctx.playback->play_movie(*ctx.current_id);
//   dialogs.showAlert(title, message, {"OK", "Cancel"},
//                     [&](const AlertAnswer& a) { ctx.playback->delete_video(a); });
#pragma once

#include <string>

#include "platform/Dialogs.h"
#include "platform/Files.h"

namespace lumetta {

struct LibraryContext;

class Playback {
public:
    static constexpr double kSlideOutMs = 500;

    explicit Playback(LibraryContext& ctx) : m_ctx(ctx) {}

    void play_movie(const std::string& id);
    // The answer of the delete alert; false when there is no current episode.
    bool delete_video(const platform::AlertAnswer& answer);
    // Removes the file and raises needUpdatePage either way; true when it was removed.
    bool deleteFile(const std::string& name, platform::BaseDir dir);

    // Where the download queue keeps a video that has not arrived whole yet.
    static std::string partialName(const std::string& videoFile) { return videoFile + ".part"; }

private:
    void deleteCurrent();

    LibraryContext& m_ctx;
};

} // namespace lumetta
