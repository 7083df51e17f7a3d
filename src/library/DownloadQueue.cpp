/*
 * Downloads the videos of the shared list one after another; the front entry is the one in
 * transfer. queueDownload appends an entry and probes the connection, and a reachable probe leads
 * to downloadVideo, which starts the front unless a transfer is already running. startHead writes
 * to a ".part" file and sends its callbacks through onDownloadEvent. An ended front is promoted or
 * failed, then finishHead removes it and startNextOrStop moves on; a plain network error instead
 * empties the list and keeps the ".part" for a later resume.
 */
#include "library/DownloadQueue.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "library/Library.h"
#include "library/LibraryContext.h"
#include "library/VideoCheck.h"
#include "shell/EpisodeFileNames.h"
#include "shell/Texts.h"
#include "shell/UrlEncode.h"

namespace lumetta {

namespace {

namespace fs = std::filesystem;

const char* const kPartialSuffix = ".part";

// Megabytes of a million bytes, to the nearest whole number with a half upwards.
long long wholeNumber(double value) { return static_cast<long long>(std::floor(value + 0.5)); }

std::optional<std::uintmax_t> freeSpaceOf(const std::string& directory) {
    std::error_code ec;
    const auto info = fs::space(directory, ec);
    if (ec) return std::nullopt;
    return info.available;
}

// A 206 is a success only when a ".part" was there to continue; a 200 is one on a resume too,
// since a server may ignore the range and send the whole file.
bool isSuccess(int status, bool resumed) { return status == 200 || (resumed && status == 206); }

} // namespace

DownloadQueue::DownloadQueue(LibraryContext& ctx) : m_ctx(ctx), m_freeSpace(freeSpaceOf) {}

DownloadQueue::~DownloadQueue() {
    if (m_download) m_download->cancel();
    for (auto& [number, probe] : m_probes)
        if (probe) probe->cancel();
}

std::string DownloadQueue::partialFileName(const EpisodeRecord& record) { return record.videoFile + kPartialSuffix; }

void DownloadQueue::checkConnection(std::function<void()> onReachable, std::function<void()> onUnreachable) {
    const std::uint64_t number = m_nextProbe++;
    // Covers a callback that runs before request() returns: its erase finds nothing yet, and
    // without this flag the finished transfer would be stored afterwards and stay in m_probes.
    auto answered = std::make_shared<bool>(false);
    platform::HttpRequest request;
    request.url = m_ctx.settings.probeLink;
    auto transfer = m_ctx.platform.http.request(
        request, [this, number, answered, onReachable = std::move(onReachable),
                  onUnreachable = std::move(onUnreachable)](const platform::HttpResponse& response) {
            *answered = true;
            m_probes.erase(number);
            if (response.isNetworkError) {
                if (onUnreachable) onUnreachable();
            } else if (onReachable) {
                onReachable();
            }
        });
    // Kept so that a probe still out when the queue goes away never calls back into it.
    if (transfer && !*answered) m_probes.emplace(number, std::move(transfer));
}

// An id the library does not know does nothing. Otherwise the probe is sent even when no entry is
// added, so a repeated request can start entries left waiting by an unreachable probe.
void DownloadQueue::queueDownload(const std::string& id) {
    EpisodeRecord* record = m_ctx.findEpisode(id);
    if (!record) return;
    // Two requests made while offline send two probes; the first failure lowers the flag and
    // alerts, the second then stays silent.
    m_ctx.first_popup = true;

    const std::string pk = record->pkText();
    QueueEntry entry;
    entry.id = record->id;
    if (!pk.empty()) entry.link = m_ctx.settings.download_link() + percentEncodeSegment(pk) + "/video/";
    entry.file = record->videoFile;
    // Copied at queueing time: a catalogue update that changes the record's size or hash does not
    // reach an entry already in the list.
    entry.size_bytes = record->size_bytes;
    entry.sha256 = record->sha256;
    const bool queued = std::any_of(m_ctx.list.begin(), m_ctx.list.end(),
                                    [&](const QueueEntry& e) { return e.id == entry.id; });
    if (!entry.file.empty() && !isEpisodeFileName(entry.file, m_ctx.profile.language)) {
        // The name comes from the stored library: it must not lead outside the documents directory.
        m_ctx.log("имя файла видео недопустимо, эпизод не поставлен в очередь: " + entry.id);
    } else if (!entry.id.empty() && !entry.link.empty() && !entry.file.empty() && !queued) {
        m_ctx.list.push_back(std::move(entry));
    }

    checkConnection(
        [this] {
            if (!m_ctx.list.empty()) {
                // The record's flag means queued or in transfer, so each waiting entry is marked;
                // finishHead and onNetworkError lower it. The flag of the same name in m_ctx means
                // that a transfer is running.
                for (const QueueEntry& e : m_ctx.list)
                    if (EpisodeRecord* r = m_ctx.findEpisode(e.id)) r->now_downloading = true;
                m_ctx.needUpdatePage = true;
            } else {
                m_ctx.log("нечего скачивать");
            }
            m_ctx.library->save_settings();
            downloadVideo();
        },
        [this] {
            if (!m_ctx.first_popup) return;
            m_ctx.first_popup = false;
            if (!m_ctx.list.empty()) showAlert(18, 19);
        });
}

void DownloadQueue::downloadVideo() {
    m_ctx.log("элементов для скачивания: " + std::to_string(m_ctx.list.size()));
    if (m_ctx.list.empty()) {
        m_ctx.log("список загрузок пуст");
        return;
    }
    if (!m_ctx.now_downloading) {
        m_ctx.now_downloading = true;
        m_ctx.log("начало скачивания: " + m_ctx.list.front().id);
        m_restartedAfterRefusedRange = false;
        startHead();
    } else {
        m_ctx.log("в очередь поставлен: " + m_ctx.list.back().id);
    }
}

// Needs a filled list. A ".part" with bytes in it makes this a resume, and m_resumed later decides
// how 206 and 416 are taken.
void DownloadQueue::startHead() {
    const QueueEntry& head = m_ctx.list.front();
    const std::string partial = documentsPath(head.file + kPartialSuffix);
    std::error_code ec;
    const auto already = fs::file_size(partial, ec);
    m_resumed = !ec && already > 0;
    m_lastExpected = -1;
    m_lastTransferred = m_resumed ? static_cast<std::int64_t>(already) : 0;

    platform::HttpRequest request;
    request.url = head.link;
    request.downloadMode = platform::DownloadMode::Resume;
    // Where the whole file can be checked at the end, a resume may go ahead without a validator:
    // promoteHead holds the finished file against the same size and hash before it gets its name.
    if (checksWholeVideo({head.size_bytes, head.sha256})) {
        request.hashSha256 = true;
        request.resumeWithoutValidator = true;
    }
    platform::DownloadCallbacks callbacks;
    callbacks.onProgress = [this](const platform::DownloadProgress& p) {
        onDownloadEvent({.phase = p.phase == platform::DownloadProgress::Phase::Began ? DownloadEvent::Phase::Began
                                                                                       : DownloadEvent::Phase::Progress,
                         .bytesExpected = p.bytesExpected,
                         .bytesTransferred = p.bytesTransferred});
    };
    callbacks.onDone = [this](const platform::HttpResponse& r) {
        onDownloadEvent({.isError = r.isNetworkError,
                         .rangeMismatch = r.rangeMismatch,
                         .endKnown = r.endKnown,
                         .sha256 = r.sha256,
                         .phase = DownloadEvent::Phase::Ended,
                         .status = r.status,
                         .bytesExpected = r.bytesExpected,
                         .bytesTransferred = r.fileBytes});
    };
    m_download = m_ctx.platform.http.download(request, partial, std::move(callbacks));
    m_ctx.backupList.push_back(head.file);
}

// The order of the tests matters: an event with both flags set goes to onRangeMismatch, which
// removes the ".part", rather than to onNetworkError, which may keep it.
void DownloadQueue::onDownloadEvent(const DownloadEvent& event) {
    if (event.rangeMismatch) {
        onRangeMismatch();
    } else if (event.isError) {
        onNetworkError();
    } else if (event.phase == DownloadEvent::Phase::Ended) {
        onEnded(event);
    } else {
        onProgress(event);
    }
}

void DownloadQueue::onProgress(const DownloadEvent& event) {
    if (m_ctx.list.empty()) return;
    m_lastExpected = event.bytesExpected;
    m_lastTransferred = event.bytesTransferred;
    auto& progress = m_ctx.list.front().progress;
    // For 45600000 of 120000000 bytes, done is 45.6 and expected 120, so the percent is 45.6 / 1.2
    // = 38 and the text shows 46 of 120.
    const double done = static_cast<double>(event.bytesTransferred) / 1000000.0;
    if (event.bytesExpected > 0) {
        const double expected = static_cast<double>(event.bytesExpected) / 1000000.0;
        progress.percent = static_cast<double>(wholeNumber(done / (expected / 100.0)));
        progress.text = "Загружено:  " + std::to_string(wholeNumber(done)) + " из " +
                        std::to_string(wholeNumber(expected)) + " Мб";
    } else {
        // Without a size there is no share to show: the megabytes so far, the percent as it was.
        progress.text = "Загружено:  " + std::to_string(wholeNumber(done)) + " Мб";
    }
}

void DownloadQueue::onNetworkError() {
    if (!m_ctx.list.empty() && looksLikeFullDisk()) {
        // Not the network: the rest cannot be written. A ".part" kept for a resume would only
        // fill the disk again, so this ends as a failed download.
        m_ctx.log("недостаточно места для загрузки: " + m_ctx.list.front().id);
        // The order is needed: the name is read from the front before finishHead erases it, and
        // the space is freed before the next video starts.
        removePartial(m_ctx.list.front().file);
        finishHead(false);
        startNextOrStop();
        m_ctx.library->save_settings();
        // Its own words: the server is not to blame, and trying again only helps once there is room.
        showAlert(kNoSpaceTitle, kNoSpaceMessage);
        m_ctx.needUpdatePage = true;
        return;
    }

    // The whole list goes, not just the front, but the ".part" files stay, so queueing an episode
    // again resumes its video.
    m_ctx.log("Network error - download failed");
    if (!m_ctx.list.empty()) {
        showAlert(1, 2);
        for (const QueueEntry& e : m_ctx.list)
            if (EpisodeRecord* r = m_ctx.findEpisode(e.id)) r->now_downloading = false;
        m_ctx.list.clear();
    }
    m_ctx.now_downloading = false;
    m_ctx.needUpdatePage = true;
}

void DownloadQueue::onEnded(const DownloadEvent& event) {
    if (m_ctx.list.empty()) {
        m_ctx.now_downloading = false;
        m_ctx.library->save_settings();
        m_ctx.needUpdatePage = true;
        return;
    }
    const QueueEntry& head = m_ctx.list.front();

    if (event.status == 416 && m_resumed && !m_restartedAfterRefusedRange) {
        // The ".part" is no beginning of what the server has (as long or longer): start over once.
        m_ctx.log("частичный файл не подошёл, скачивание заново: " + head.id);
        removePartial(head.file);
        m_restartedAfterRefusedRange = true;
        startHead();
        return;
    }

    // promoteHead runs only after a success status, and its refusal counts as a failed download: a
    // complete answer with the wrong content ends in failHead.
    if (isSuccess(event.status, m_resumed) && promoteHead(event)) {
        // head refers into the list and dangles once finishHead erases the front, so its last use
        // is here.
        m_ctx.log("скачанo: " + head.id);
        finishHead(true);
        startNextOrStop();
        m_ctx.library->save_settings();
        m_ctx.needUpdatePage = true;
        return;
    }
    failHead();
}

// Needs a filled list. The next video is started before the alert is shown, so the queue does not
// wait for the user.
void DownloadQueue::failHead() {
    removePartial(m_ctx.list.front().file);
    finishHead(false);
    startNextOrStop();
    m_ctx.library->save_settings();
    showAlert(3, 4);
    m_ctx.needUpdatePage = true;
}

void DownloadQueue::onRangeMismatch() {
    if (m_ctx.list.empty()) {
        m_ctx.now_downloading = false;
        m_ctx.needUpdatePage = true;
        return;
    }
    const QueueEntry& head = m_ctx.list.front();
    // The ".part" is no beginning of what the server has now: kept, it would fail every later
    // try the same way. It goes, and the video starts over once.
    removePartial(head.file);
    if (!m_restartedAfterRefusedRange) {
        m_ctx.log("частичный файл не подошёл к ответу сервера, скачивание заново: " + head.id);
        // Shared with the 416 case in onEnded: a video starts over once in all, whichever of the
        // two came first.
        m_restartedAfterRefusedRange = true;
        startHead();
        return;
    }
    m_ctx.log("ответ сервера не подошёл и после начала заново: " + head.id);
    failHead();
}

bool DownloadQueue::promoteHead(const DownloadEvent& event) {
    const QueueEntry& head = m_ctx.list.front();
    // The episode may have left the library during the transfer; its video then does not get the
    // final name.
    if (!m_ctx.findEpisode(head.id)) return false;
    if (const auto problem = videoProblem({.announced = event.bytesExpected,
                                           .fileBytes = event.bytesTransferred,
                                           .endKnown = event.endKnown,
                                           .sha256 = event.sha256},
                                          head.id, {head.size_bytes, head.sha256})) {
        m_ctx.log(*problem);
        return false;
    }
    std::error_code ec;
    const std::string partial = documentsPath(head.file + kPartialSuffix);
    fs::rename(partial, documentsPath(head.file), ec);
    if (ec) {
        m_ctx.log("не удалось сохранить видео: " + head.id);
        return false;
    }
    fs::remove(platform::resumeValidatorPath(partial), ec);
    return true;
}

// The record is looked up before the erase, since its id comes from the front. An episode no
// longer in the library just loses its entry.
void DownloadQueue::finishHead(bool downloaded) {
    if (EpisodeRecord* r = m_ctx.findEpisode(m_ctx.list.front().id)) {
        r->now_downloading = false;
        r->is_downloaded = downloaded;
    }
    m_ctx.list.erase(m_ctx.list.begin());
}

// m_ctx.now_downloading stays true from one video to the next, so a downloadVideo call in between
// starts no second transfer. The restart flag is lowered because each video has its own single
// restart.
void DownloadQueue::startNextOrStop() {
    if (m_ctx.list.empty()) {
        m_ctx.now_downloading = false;
        return;
    }
    m_ctx.log("элементов для скачивания: " + std::to_string(m_ctx.list.size()));
    m_ctx.log("начало скачивания: " + m_ctx.list.front().id);
    m_restartedAfterRefusedRange = false;
    startHead();
}

// Guesses the cause of an error from the room left. With 120000000 bytes expected and 45000000
// transferred, 75000000 remain, so 60000000 free means a full disk. With an unknown size only
// kMinFreeBytes counts, and an unreadable free space means no.
bool DownloadQueue::looksLikeFullDisk() const {
    if (!m_freeSpace) return false;
    const auto free = m_freeSpace(m_ctx.platform.files.directory(platform::BaseDir::Documents));
    if (!free) return false;
    // Held at zero, as a negative rest would become huge in the unsigned comparison.
    const std::int64_t rest = m_lastExpected >= 0 ? std::max<std::int64_t>(0, m_lastExpected - m_lastTransferred) : 0;
    return *free < std::max<std::uintmax_t>(static_cast<std::uintmax_t>(rest), kMinFreeBytes);
}

// The ".part" and its validator go together, so the next startHead begins from nothing. A file
// that is not there is no error.
void DownloadQueue::removePartial(const std::string& file) const {
    std::error_code ec;
    const std::string partial = documentsPath(file + kPartialSuffix);
    fs::remove(partial, ec);
    fs::remove(platform::resumeValidatorPath(partial), ec);
}

std::string DownloadQueue::documentsPath(const std::string& name) const {
    return m_ctx.platform.files.path(name, platform::BaseDir::Documents);
}

std::string DownloadQueue::alertText(int number) const {
    return m_ctx.T->text("m_alerts", m_ctx.profile.language, number);
}

void DownloadQueue::showAlert(int title, int message) {
    m_ctx.platform.dialogs.showAlert(alertText(title), alertText(message), {"OK"}, nullptr);
}

} // namespace lumetta
