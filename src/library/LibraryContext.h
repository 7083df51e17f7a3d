// The shared context as the library's modules see it: the outreach view (outreach/OutreachContext.h,
// the library saves the cross-promotion table with its own) and the library's modules beside it.
//
//   explicit Playback(LibraryContext& ctx);
//   m_ctx.library->save_settings();
#pragma once

#include "outreach/OutreachContext.h"

namespace lumetta {

class Library;         // openLibrary, save_settings, sort_media, exist, copyResourceFile, backUpOff (library/Library.h)
class CatalogueUpdate; // update (library/CatalogueUpdate.h)
class DownloadQueue;   // queueDownload, downloadVideo, checkConnection (library/DownloadQueue.h)
class Playback;        // play_movie, delete_video, deleteFile (library/Playback.h)

struct LibraryContext : OutreachContext {
    using OutreachContext::OutreachContext;

    // Null until made at load (app/Modules.h).
    Library* library = nullptr;
    CatalogueUpdate* catalogueUpdate = nullptr;
    DownloadQueue* downloadQueue = nullptr;
    Playback* playback = nullptr;
};

} // namespace lumetta
