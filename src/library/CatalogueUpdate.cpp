/*
 * Asks for the list, offers what is new and fetches pictures, driven by callbacks. update() sends
 * the request and starts a frame listener; onList has the body parsed and shows the offer; onOffer
 * turns accepted records into jobs. processUpdateJobs then starts one picture and returns, and
 * onPicture calls it again until the queue is empty. The shared is_updating flag has two meanings:
 * up to the user's answer it marks a running update, afterwards a picture on its way, so it is
 * lowered before each call of processUpdateJobs.
 */
#include "library/CatalogueUpdate.h"

#include <algorithm>
#include <cstdio>

#include "library/Library.h"
#include "library/LibraryContext.h"
#include "outreach/Reklama.h"
#include "shell/EpisodeFileNames.h"
#include "shell/EpisodeId.h"
#include "shell/LocalFs.h"
#include "shell/Screen.h"
#include "shell/TextBound.h"
#include "shell/Texts.h"
#include "shell/UrlEncode.h"

namespace lumetta {

namespace {

constexpr const char* kButtonName = "update";

bool isText(const nlohmann::json& item, const char* key) {
    auto it = item.find(key);
    return it != item.end() && it->is_string();
}

// The first key of an item that the update reads and that is missing or of the wrong type.
const char* wrongField(const nlohmann::json& item) {
    for (const char* key : {"id", "title", "description"})
        if (!isText(item, key)) return key;
    auto pk = item.find("pk");
    if (pk == item.end() || !(pk->is_string() || pk->is_number())) return "pk";
    return nullptr;
}

} // namespace

// A missing key and an unusable one both leave the optional empty; the unusable one is also
// logged, with where as the start of the line.
CatalogueUpdate::CatalogueVideo CatalogueUpdate::videoOf(const nlohmann::json& item, const std::string& where) const {
    CatalogueVideo video;
    if (auto it = item.find("size_bytes"); it != item.end()) {
        video.size_bytes = EpisodeRecord::videoSizeFrom(*it);
        if (!video.size_bytes) m_ctx.log(where + "поле \"size_bytes\" неверно, видео проверяется без него");
    }
    if (auto it = item.find("sha256"); it != item.end()) {
        video.sha256 = EpisodeRecord::videoHashFrom(*it);
        if (!video.sha256) m_ctx.log(where + "поле \"sha256\" неверно, видео проверяется без него");
    }
    return video;
}

CatalogueUpdate::~CatalogueUpdate() {
    if (m_spin) m_spin->cancel();
    if (m_transfer) m_transfer->cancel();
}

std::string CatalogueUpdate::alertText(int number) const {
    return m_ctx.T->text("m_alerts", m_ctx.profile.language, number);
}

// No separator is added between the configured link and the pk, so the link has to bring its own:
// pk 17 and kind "thumbnail" append 17/thumbnail.
std::string CatalogueUpdate::pictureUrl(const EpisodeRecord& record, const char* kind) const {
    // The pk is the server's, so it goes in as one path segment and cannot reach another path.
    return m_ctx.settings.download_link() + percentEncodeSegment(record.pkText()) + "/" + kind;
}

void CatalogueUpdate::update() {
    if (m_ctx.is_updating) {
        m_ctx.log("[Update] процесс обновления...");
        return;
    }
    m_ctx.is_updating = true;
    m_ctx._rotating = false;
    m_newEpisodes.clear();
    m_updateJobs.clear();
    m_turnTarget.reset();

    m_transfer = m_ctx.platform.http.request({.url = m_ctx.settings.download_link()},
                                             [this](const platform::HttpResponse& response) { onList(response); });
    m_ctx.reklama->adsLoadFromNet();
    if (m_spin) m_spin->cancel();
    m_spin = m_ctx.platform.runtime.frames().add([this] { spinUpdateButton(); });
}

// A turn is an owed move: a screen's twenty-minute reset, which cancels every stashed move,
// brings it to its end, so the button never stands askew once the update is over. A screen
// change cancels it for good with the button it turned; the next screen's button starts anew.
void CatalogueUpdate::spinUpdateButton() {
    if (!m_ctx.is_updating) return;
    auto button = Screen::getObject(m_ctx.rootGroup, kButtonName);
    if (!button) return;
    // _rotating alone is not enough: a turn cancelled with its screen can leave it true. A new
    // button differs from m_turning, and an expired m_turning locks to null, so in both cases a
    // turn starts afresh.
    if (m_ctx._rotating && m_turning.lock() == button) return;
    m_ctx._rotating = true;
    m_turning = button;
    // The target alternates: unset gives 360, 360 gives 0, and 0 gives 360 again.
    m_turnTarget = m_turnTarget == 360.0 ? 0.0 : 360.0;
    m_ctx.screen->transitionToEnd(button, {.rotation = *m_turnTarget, .time = kTurnMs,
                                           .onComplete = [this] { m_ctx._rotating = false; }});
}

void CatalogueUpdate::endUpdate() {
    m_ctx.is_updating = false;
    if (m_spin) m_spin->cancel();
    m_spin.reset();
}

void CatalogueUpdate::onList(const platform::HttpResponse& response) {
    m_transfer.reset();
    auto& dialogs = m_ctx.platform.dialogs;
    if (response.isNetworkError) {
        m_ctx.log("[Update] Ошибка сети: загрузка списка прервана");
        dialogs.showAlert(alertText(9), alertText(10), {"OK"}, {});
        endUpdate();
        return;
    }
    if (response.status != 200) {
        m_ctx.log("[Update] Список  загрузить не удалось");
        dialogs.showAlert(alertText(9), alertText(4), {"OK"}, {});
        endUpdate();
        return;
    }
    if (auto found = parseCatalogue(response.body)) {
        m_newEpisodes = std::move(*found);
        dialogs.showAlert(alertText(11), alertText(12) + std::to_string(m_newEpisodes.size()) + alertText(13),
                          {"OK", "Cancel"}, [this](const platform::AlertAnswer& answer) { onOffer(answer); });
        m_ctx.not_first_update = true;
        return;
    }
    // The automatic update at start finds nothing new without telling the user so.
    if (m_ctx.not_first_update) dialogs.showAlert(alertText(14), alertText(15), {"OK"}, {});
    m_ctx.log("[Update] " + alertText(15));
    m_ctx.not_first_update = true;
    endUpdate();
}

void CatalogueUpdate::onOffer(const platform::AlertAnswer& answer) {
    // Buttons count from 1 in the order given to showAlert, so 1 is OK; a dismissed dialog is a
    // refusal whatever its index.
    if (!answer.dismissed && answer.buttonIndex == 1) {
        m_ctx.log("pressed OK");
        // Lowered first, since processUpdateJobs takes a raised flag for a picture under way and
        // would return without starting one.
        m_ctx.is_updating = false;
        for (const auto& record : m_newEpisodes) addUpdateJob(record);
        processUpdateJobs();
        return;
    }
    m_ctx.log(answer.dismissed ? "pressed hardware Cancel" : "pressed Cancel");
    endUpdate();
}

// Returns nullopt alike for a body that cannot be decoded, a value that is not a filled array and
// a list with nothing new. Known records are refreshed on the way even when the result is nullopt.
std::optional<std::vector<EpisodeRecord>> CatalogueUpdate::parseCatalogue(const std::string& body) {
    // The stored tables' decoder, with its bound on nesting: a list is only ever one level deep.
    std::string why;
    const auto decoded = LocalFs::decodeText(body, &why);
    if (!decoded.table) {
        m_ctx.log("[Update] список не разобран: " + why);
        return std::nullopt;
    }
    const nlohmann::json& list = *decoded.table;
    if (!list.is_array() || list.empty()) return std::nullopt;

    const std::string& language = m_ctx.profile.language;
    const std::string& device = m_ctx.profile.update_device;
    // Raised to at least 1 before the cast: a setting of -5 would otherwise turn into a huge
    // unsigned limit, and 0 would take nothing.
    const auto maxNew = static_cast<std::size_t>(std::max<long>(1, m_ctx.settings.catalogueMaxNewEpisodes));
    const auto maxText = static_cast<std::size_t>(std::max<long>(1, m_ctx.settings.textMaxBytes));
    std::size_t leftForLater = 0;
    std::vector<EpisodeRecord> found;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& item = list[i];
        const std::string where = "[Update] элемент списка " + std::to_string(i + 1) + " пропущен: ";
        if (!item.is_object() || !isText(item, "language") || !isText(item, "device")) {
            m_ctx.log(where + "нет языка или класса устройства");
            continue;
        }
        if (item["language"].get<std::string>() != language || item["device"].get<std::string>() != device) continue;
        if (const char* field = wrongField(item)) {
            m_ctx.log(where + "поле \"" + field + "\" отсутствует или неверного типа");
            continue;
        }
        const std::string id = item["id"].get<std::string>();
        // The same rule decides when the library is opened: an id taken here is never set aside there.
        if (!isKeptEpisodeId(id)) {
            m_ctx.log(where + "недопустимый id");
            continue;
        }
        // The item is kept without a damaged check, so its line does not say it was skipped.
        const CatalogueVideo video = videoOf(item, "[Update] элемент списка " + std::to_string(i + 1) + ": ");
        // A known id does not count towards the limit. Both checks are overwritten even when the
        // item lacks them, so a value the server dropped is cleared here too.
        if (auto* known = m_ctx.findEpisode(id)) {
            if (known->pk != item["pk"]) known->pk = item["pk"];
            // The video's checks follow the server, as its key does: a video replaced there is
            // checked against its new size and hash.
            known->size_bytes = video.size_bytes;
            known->sha256 = video.sha256;
            continue;
        }
        // The loop goes on past the limit, because later items may be known records still to be
        // refreshed. With a limit of 20 and 23 new items, 20 are kept and 3 are counted for the
        // log.
        if (found.size() >= maxNew) {
            ++leftForLater;
            continue;
        }
        EpisodeRecord record;
        record.id = id;
        record.pk = item["pk"];
        const EpisodeFileNames names = episodeFileNames(id, language);
        record.thumbnail = names.thumbnail;
        record.screenshot = names.screenshot;
        bool titleCut = false, descriptionCut = false;
        record.header = boundedText(item["title"].get<std::string>(), maxText, &titleCut);
        record.text = boundedText(item["description"].get<std::string>(), maxText, &descriptionCut);
        if (titleCut || descriptionCut)
            m_ctx.log("[Update] элемент списка " + std::to_string(i + 1) + ": текст длиннее " +
                      std::to_string(maxText) + " байт обрезан");
        record.size_bytes = video.size_bytes;
        record.sha256 = video.sha256;
        record.is_new = true;
        record.videoFile = names.video;
        record.size = 158;
        found.push_back(std::move(record));
    }
    if (leftForLater > 0)
        m_ctx.log("[Update] новых эпизодов больше " + std::to_string(maxNew) + ": ещё " + std::to_string(leftForLater) +
                  " будут предложены при следующем обновлении");
    if (found.empty()) return std::nullopt;
    return found;
}

// An id that stands twice in the list comes out of parseCatalogue twice; the second is dropped
// here. When both pictures are already on disk the job has no elements, and processUpdateJobs
// completes it without a request.
void CatalogueUpdate::addUpdateJob(const EpisodeRecord& record) {
    const bool queued = std::any_of(m_updateJobs.begin(), m_updateJobs.end(),
                                    [&](const Job& job) { return job.item.id == record.id; });
    if (queued) return;
    Job job{.item = record, .elements = {}};
    if (!m_ctx.library->exist(record.thumbnail))
        job.elements.push_back({.count = 0, .url = pictureUrl(record, "thumbnail"), .name = record.thumbnail});
    if (!m_ctx.library->exist(record.screenshot))
        job.elements.push_back({.count = 0, .url = pictureUrl(record, "screenshot"), .name = record.screenshot});
    m_updateJobs.push_back(std::move(job));
}

// Completes jobs from the front until one needs a picture, then starts that picture and returns.
// If the first two of three jobs need none, one call completes both and requests the third's first
// picture.
void CatalogueUpdate::processUpdateJobs() {
    for (;;) {
        if (m_updateJobs.empty()) {
            m_ctx.is_updating = false;
            m_ctx.needUpdatePage = true;
            endUpdate();
            return;
        }
        Job& job = m_updateJobs.front();
        if (job.elements.empty()) {
            // The record joins only once its pictures are in place, and the library is saved after
            // each one, not at the end of the queue.
            if (m_ctx.mediaStash) m_ctx.mediaStash->push_back(job.item);
            m_ctx.library->save_settings();
            m_updateJobs.pop_front();
            m_ctx.is_updating = false;
            continue;
        }
        if (m_ctx.is_updating) return; // a picture is on its way
        m_ctx.is_updating = true;
        const Picture& picture = job.elements.front();
        const std::string pending = m_ctx.platform.files.path(pendingName(picture.name), platform::BaseDir::Documents);
        // The callback captures only this, and onPicture takes the front picture of the front job
        // as the one that arrived. While a transfer is out, jobs may be appended but the fronts
        // must stay.
        m_transfer = m_ctx.platform.http.download(
            {.url = picture.url, .maxBodyBytes = m_ctx.settings.pictureMaxBytes,
             .downloadMode = platform::DownloadMode::Replace},
            pending,
            {.onProgress = {}, .onDone = [this](const platform::HttpResponse& response) { onPicture(response); }});
        return;
    }
}

void CatalogueUpdate::onPicture(const platform::HttpResponse& response) {
    m_transfer.reset();
    if (m_updateJobs.empty() || m_updateJobs.front().elements.empty()) return;
    Job& job = m_updateJobs.front();
    const Picture picture = job.elements.front();

    auto& files = m_ctx.platform.files;
    const std::string pending = files.path(pendingName(picture.name), platform::BaseDir::Documents);
    const std::string target = files.path(picture.name, platform::BaseDir::Documents);
    // Only a whole picture takes the picture's name: an error page kept under it would never be
    // fetched again, since a present file counts as arrived.
    bool kept = false;
    if (response.isNetworkError) {
        m_ctx.log("Network error! Failed: " + picture.url);
    } else if (response.status == 200) {
        // Decoding the file is the test: a 200 answer with an error page fails here and counts as
        // a failed attempt, as does a rename that fails.
        if (m_ctx.platform.display.graphics().loadBitmap(pending))
            kept = std::rename(pending.c_str(), target.c_str()) == 0;
        else
            m_ctx.log("[Update] ответ не картинка: " + picture.url);
    }
    if (!kept) std::remove(pending.c_str());

    if (kept) {
        m_ctx.backupList.push_back(picture.name);
        job.elements.pop_front();
    } else if (job.elements.front().count < kPictureAttempts - 1) {
        // A failed picture goes to the back, so the job's other one gets its turn. Its count runs
        // 0, 1, 2; the third failure finds 2, which is not below kPictureAttempts - 1, and ends
        // the job.
        ++job.elements.front().count;
        job.elements.push_back(job.elements.front());
        job.elements.pop_front();
    } else {
        // The whole job goes, and the episode does not join the library. Being still unknown, it
        // can be offered again by a later update, and a picture already kept is not fetched twice.
        m_updateJobs.pop_front();
    }
    // Must be lowered first, or processUpdateJobs would take this finished picture for one still
    // on its way and stop.
    m_ctx.is_updating = false;
    processUpdateJobs();
}

} // namespace lumetta
