// One entry of the download queue `list` (ctx.list): which episode, where it comes from and the
// file it goes into, and the progress the screens show. The queue (library/DownloadQueue.h)
// keeps it; the store and the card read the head's progress.
//
//   const QueueEntry& head = ctx.list.front();
//   sizeLine->setText(head.progress.text);   // "Загружено:  12 из 158 Мб" while it downloads
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace lumetta {

struct QueueEntry {
    std::string id;
    std::string link;
    std::string file;
    // What the catalogue said of the video at `link` when the entry was queued: a catalogue
    // update during the download may move the episode to another key (another video, with
    // another size and hash), and the file that arrives is checked against its own link's.
    std::optional<std::int64_t> size_bytes;
    std::optional<std::string> sha256;
    struct Progress {
        std::string text;
        double percent = 0;
    } progress;
};

} // namespace lumetta
