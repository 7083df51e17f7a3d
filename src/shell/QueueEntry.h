// One entry of the download queue `list` (ctx.list): which episode, where it comes from and the
// file it goes into, and the progress the screens show. The queue (library/DownloadQueue.h)
// keeps it; the store and the card read the head's progress.
//
//   const QueueEntry& head = ctx.list.front();
//   sizeLine->setText(head.progress.text);   // "Загружено:  12 из 158 Мб" while it downloads
#pragma once

#include <string>

namespace lumetta {

struct QueueEntry {
    std::string id;
    std::string link;
    std::string file;
    struct Progress {
        std::string text;
        double percent = 0;
    } progress;
};

} // namespace lumetta
