// The download queue: the episodes the user asked for, fetched one at a time in the order
// asked, each into "<episode file>.part" beside its file, which becomes the episode's file only
// when the whole video has arrived. The queue (ctx.list) lives in memory only; the global
// ctx.now_downloading guards the one running download.
//
//   ctx.downloadQueue->queueDownload(*ctx.current_id);   // the card's "download" button
//   const QueueEntry& head = ctx.list.front();            // screens read head.progress each second
//
// A download cut by a network error keeps its ".part"; the next download of that episode asks
// only for the rest (a Range request with If-Range, so a video changed on the server comes
// whole), so a flaky connection does not cost the whole video again. A ".part" becomes the
// video only when it passes the checks of library/VideoCheck.h; a resume whose answer does not
// continue it starts the video over, once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/Http.h"

namespace lumetta {

struct LibraryContext;
struct EpisodeRecord;

// One event of the running download, as the client reports it.
struct DownloadEvent {
    enum class Phase { Began, Progress, Ended };
    bool isError = false;             // a network error (no answer, or the answer broke off)
    bool rangeMismatch = false;       // the answer did not continue the ".part" (with isError)
    bool endKnown = false;            // Ended: the answer marked where its body ends
    std::string sha256;               // Ended: of the file, when asked for
    Phase phase = Phase::Progress;
    int status = 0;                   // Ended only
    std::int64_t bytesExpected = -1;  // of the whole file; -1 when the server gave no size
    std::int64_t bytesTransferred = 0;
};

class DownloadQueue {
public:
    // Free bytes on the file system of a directory; none when it cannot be told.
    using FreeSpace = std::function<std::optional<std::uintmax_t>(const std::string& directory)>;

    explicit DownloadQueue(LibraryContext& ctx);
    ~DownloadQueue(); // cancels the probes and the running download: no callback outlives the queue

    // One GET to the probe address: any answer is reachable, a network error is not. Shows and
    // logs nothing; the caller says what a failure means.
    void checkConnection(std::function<void()> onReachable, std::function<void()> onUnreachable);
    // Puts the episode at the end of the queue (once) and starts the queue when the probe answers.
    void queueDownload(const std::string& id);
    // Starts the head's download unless one runs.
    void downloadVideo();
    // The handler of the running download's events.
    void onDownloadEvent(const DownloadEvent& event);

    // The name the episode's video is written under until it is complete; deleting the episode
    // removes it too.
    static std::string partialFileName(const EpisodeRecord& record);

    // A network error with less room left than the rest of the video is a full disk, which ends
    // the download as failed (its ".part" removed) instead of keeping it for a resume.
    void setFreeSpace(FreeSpace freeSpace) { m_freeSpace = std::move(freeSpace); }
    static constexpr std::uintmax_t kMinFreeBytes = 1000 * 1000; // when the rest's size is unknown
    // The alert of a download that failed for want of space (m_alerts numbers).
    static constexpr int kNoSpaceTitle = 16;
    static constexpr int kNoSpaceMessage = 17;

private:
    void startHead();
    void onProgress(const DownloadEvent& event);
    void onNetworkError();
    void onEnded(const DownloadEvent& event);
    void onRangeMismatch();
    void failHead();
    bool promoteHead(const DownloadEvent& event);
    void finishHead(bool downloaded);
    void startNextOrStop();
    bool looksLikeFullDisk() const;
    void removePartial(const std::string& file) const;
    std::string documentsPath(const std::string& name) const;
    std::string alertText(int number) const;
    void showAlert(int title, int message);

    LibraryContext& m_ctx;
    FreeSpace m_freeSpace;
    platform::HttpTransferPtr m_download;
    std::map<std::uint64_t, platform::HttpTransferPtr> m_probes;
    std::uint64_t m_nextProbe = 0;
    // The running download: whether it asked for the rest of a ".part", and its last sizes.
    bool m_resumed = false;
    bool m_restartedAfterRefusedRange = false;
    std::int64_t m_lastExpected = -1;
    std::int64_t m_lastTransferred = 0;
};

} // namespace lumetta
