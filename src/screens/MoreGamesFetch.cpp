/*
 * Downloads a list of links, compares it with the stored one and fetches the pictures that go with
 * it. A per-frame callback runs step(), which acts on m_step, while the HTTP answers arrive in
 * onList() and onPicture() and move m_step on, so the waiting steps do nothing in step() itself.
 * The list passes through a temporary file into m_serverList, then through pick() and
 * missingPicturesOf() into m_pictures, which startNextPictures() works through. start() must come
 * first, since it takes the snapshot of the stored list that the later steps compare against. A
 * visit that is over leads to stop(), which skips the final callback.
 */
#include "screens/MoreGamesFetch.h"

#include <algorithm>
#include <filesystem>

#include "shell/AppContext.h"
#include "shell/LocalFs.h"
#include "shell/SafeFileName.h"
#include "shell/SafeLink.h"
#include "shell/UrlEncode.h"

namespace lumetta {

namespace {

// A server's key as text: a string as it is, a whole number in decimal; anything else none.
std::string keyText(const nlohmann::json& pk) {
    // The unsigned test has to come before the integer one, because is_number_integer() is also
    // true for unsigned values. Read as signed, 18446744073709551615 would come out as -1.
    if (pk.is_string()) return pk.get<std::string>();
    if (pk.is_number_unsigned()) return std::to_string(pk.get<unsigned long long>());
    if (pk.is_number_integer()) return std::to_string(pk.get<long long>());
    return {};
}

// A missing member, a member of another type and an item that is no object all give the empty
// string, so callers need just one emptiness test.
std::string stringMember(const nlohmann::json& item, const char* key) {
    if (!item.is_object()) return {};
    auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

// An entry without a link adds an empty string, which matches nothing in pick() because empty
// links are refused there before the lookup.
std::vector<std::string> knownUrlsOf(const nlohmann::json& stored) {
    std::vector<std::string> urls;
    for (const auto& entry : stored) urls.push_back(stringMember(entry, "url"));
    return urls;
}

} // namespace

const MoreGamesFetch::Lines& MoreGamesFetch::lines() const {
    static const Lines tablet{"Ошибка сети: загрузка списка moregames прервана",
                              "Успешно загрузили список moregames",
                              "Список moregames загрузить не удалось",
                              "Ошибка сети: загрузка изображения прервана",
                              "Успешно загрузили изобрашение",
                              "загрузить изображение не удалось"};
    static const Lines phone854{"[MoreGames] Ошибка сети: загрузка списка прервана",
                                "[MoreGames] Успешно загрузили список moregames",
                                "[MoreGames] Список moregames загрузить не удалось",
                                "[MoreGames] Ошибка сети: загрузка изображения прервана",
                                "[MoreGames] Успешно загрузили изобрашение",
                                "[MoreGames] загрузить изображение не удалось"};
    // Shares five of its pointers with phone854, so it has to be declared after it; the list's
    // network error is the one line that differs.
    static const Lines phone800{"[MoreGames] Ошибка сети: загрузка списка moregames прервана",
                                phone854.listOk,
                                phone854.listFailed,
                                phone854.pictureNetworkError,
                                phone854.pictureOk,
                                phone854.pictureFailed};
    // A device name that is neither of the two compared here gets the phone800 lines.
    const std::string& device = m_ctx.profile.device;
    return device == "1280x800" ? tablet : device == "854x480" ? phone854 : phone800;
}

void MoreGamesFetch::start(const nlohmann::json& stored, std::function<bool()> isLive, OnEnded onEnded) {
    // Ends the previous fetch before its state is overwritten, so its transfers do not report into
    // the lists being reset below.
    stop();
    m_isLive = std::move(isLive);
    m_knownUrls = knownUrlsOf(stored);
    m_storedCount = stored.size();
    // A copy, because missingPicturesOf() reads it frames later, when the caller's list may have
    // changed or gone.
    m_stored = stored;
    m_serverList = nlohmann::json::array();
    m_new.clear();
    m_pictures.clear();
    m_nextPicture = 0;
    m_picturesInFlight = 0;
    m_onEnded = std::move(onEnded);
    m_step = Step::Download;
    m_frame = m_ctx.platform.runtime.frames().add([this] { step(); });
}

// The frame callback and the download callbacks capture this, which is why the destructor comes
// here too. m_onEnded is not called, so a stopped fetch reports nothing.
void MoreGamesFetch::stop() {
    if (m_frame) m_frame->cancel();
    m_frame.reset();
    for (auto& transfer : m_transfers)
        if (transfer) transfer->cancel();
    m_transfers.clear();
    m_step = Step::Done;
}

// Returns true after stop() has already run, so a caller must return at once and leave the step
// alone. Without an m_isLive function the visit counts as going on.
bool MoreGamesFetch::stoppedByVisit() {
    if (!m_isLive || m_isLive()) return false;
    stop();
    return true;
}

void MoreGamesFetch::step() {
    if (stoppedByVisit()) return;
    switch (m_step) {
    case Step::Download: {
        // Set before the request goes out: the next frame must not start a second download, and a
        // step set by onList() must not be overwritten afterwards.
        m_step = Step::WaitForList;
        platform::HttpRequest request;
        request.url = m_ctx.settings.serverBase + "/moregames";
        request.downloadMode = platform::DownloadMode::Replace;
        // The list is read into memory whole: it is held to what a request's answer may be.
        request.maxBodyBytes = m_ctx.settings.httpMaxRequestBytes;
        const std::string path = m_ctx.platform.files.path(kServerListFile, platform::BaseDir::Temporary);
        m_transfers.push_back(
            m_ctx.platform.http.download(request, path, {.onDone = [this](const platform::HttpResponse& r) { onList(r); }}));
        return;
    }
    case Step::WaitForList:
    case Step::WaitForPictures:
    case Step::Done: return;
    case Step::Read: {
        // A file that cannot be read gives no entries.
        auto table = m_ctx.localfs->loadTable(kServerListFile, platform::BaseDir::Temporary,
                                              static_cast<std::size_t>(m_ctx.settings.httpMaxRequestBytes));
        // Anything but an array becomes an empty one, since looping over a JSON object would walk
        // its values as if they were entries.
        m_serverList = table && table->is_array() ? std::move(*table) : nlohmann::json::array();
        m_step = Step::Pick;
        return;
    }
    case Step::Pick: {
        m_new = pick(m_knownUrls, m_storedCount, m_serverList);
        auto missing = missingPicturesOf(m_stored, m_serverList);
        if (m_new.empty()) m_ctx.log("[MoreGames] Новых moregames нет!");
        else m_ctx.log("[MoreGames] Oбнаружены новые moregames!");
        if (!missing.empty())
            m_ctx.log("[MoreGames] картинок не хватает, загружаем снова: " + std::to_string(missing.size()));
        // m_new stays separate from the pictures to fetch: the missing ones belong to entries
        // already stored, and handing those over as well would append them twice.
        m_pictures = m_new;
        m_pictures.insert(m_pictures.end(), missing.begin(), missing.end());
        // With no picture to wait for, no answer would ever arrive to leave WaitForPictures, so
        // the fetch goes straight to its end.
        if (m_pictures.empty()) {
            m_step = Step::End;
            return;
        }
        m_step = Step::WaitForPictures;
        startNextPictures();
        return;
    }
    case Step::End: {
        std::vector<nlohmann::json> added;
        // The key is left out of what is handed over. Entries are included even when their picture
        // failed; a later fetch finds such a picture missing and looks its key up again by the
        // link.
        for (const auto& entry : m_new) added.push_back({{"img", entry.img}, {"url", entry.url}});
        // The callback is moved out and the fetch stopped before the call, so a callback that
        // calls start() again has its new fetch neither stopped nor its callback overwritten here.
        auto onEnded = std::move(m_onEnded);
        stop();
        if (onEnded) onEnded(std::move(added));
        return;
    }
    }
}

void MoreGamesFetch::onList(const platform::HttpResponse& response) {
    if (stoppedByVisit()) return;
    if (response.isNetworkError) {
        m_ctx.log(lines().listNetworkError);
        // The fetch still ends normally: m_new is empty at this point, so the callback receives an
        // empty list.
        m_step = Step::End;
    } else if (response.status == 200) {
        m_ctx.log(lines().listOk);
        m_step = Step::Read;
    } else {
        m_ctx.log(lines().listFailed);
        m_step = Step::End;
    }
}

std::vector<MoreGamesFetch::NewEntry> MoreGamesFetch::newEntriesOf(const nlohmann::json& stored,
                                                                  const nlohmann::json& serverList) const {
    return pick(knownUrlsOf(stored), stored.size(), serverList);
}

std::string MoreGamesFetch::kind() const {
    return m_ctx.profile.device == "1280x800" ? "iphonehorizontal" : "iphonevertical";
}

// Returns an empty string for a key that is absent, of an unsuitable type or refused by
// isSafeFileName(); callers skip the entry on that.
std::string MoreGamesFetch::safeKey(const nlohmann::json& item) const {
    const auto pk = item.find("pk");
    const std::string key = pk == item.end() ? std::string{} : keyText(*pk);
    // The key names the picture's address: it must be plain.
    if (!isSafeFileName(key)) {
        m_ctx.log("[MoreGames] Пропущена запись с недопустимым ключом: " + printableLink(key));
        return {};
    }
    return key;
}

std::vector<MoreGamesFetch::NewEntry> MoreGamesFetch::pick(const std::vector<std::string>& knownUrls,
                                                           std::size_t storedCount,
                                                           const nlohmann::json& serverList) const {
    const std::string kind = this->kind();
    const auto known = [&knownUrls](const std::string& url) {
        return std::find(knownUrls.begin(), knownUrls.end(), url) != knownUrls.end();
    };
    // Negative settings are raised to 0 before the cast, which would otherwise turn -1 into an
    // enormous limit.
    const auto room = static_cast<std::size_t>(std::max<long>(0, m_ctx.settings.moreGamesMaxEntries));
    std::vector<NewEntry> picked;
    std::size_t number = storedCount;
    std::size_t leftOut = 0;
    for (const auto& item : serverList) {
        if (!item.is_object()) continue;
        const std::string url = stringMember(item, "url");
        // Entries for other screens and links already stored are passed over silently, before the
        // checks that write to the log.
        if (stringMember(item, "device") != kind || url.empty() || known(url)) continue;
        // The link goes to the system whole: a cut one would be another link, so a long one is left out.
        if (url.size() > static_cast<std::size_t>(m_ctx.settings.textMaxBytes) || !isOpenableLink(url)) {
            m_ctx.log("[MoreGames] Пропущена запись с недопустимой ссылкой: " + printableLink(url));
            continue;
        }
        const std::string key = safeKey(item);
        if (key.empty()) continue;
        // Tested after the link and key checks, so leftOut counts entries that were otherwise
        // acceptable. With room 50, 48 stored and 5 acceptable entries, two are picked and 3 are
        // counted as left out.
        if (storedCount + picked.size() >= room) {
            ++leftOut;
            continue;
        }
        // Numbering continues from the stored count: with 48 stored, the first pick is
        // moregames.49.png and the next moregames.50.png. Skipped entries use up no number.
        picked.push_back({key, url, "moregames." + std::to_string(++number) + ".png"});
    }
    if (leftOut > 0)
        m_ctx.log("[MoreGames] список полон (" + std::to_string(room) + "), новых записей не взято: " +
                  std::to_string(leftOut));
    return picked;
}

std::vector<MoreGamesFetch::NewEntry> MoreGamesFetch::missingPicturesOf(const nlohmann::json& stored,
                                                                        const nlohmann::json& serverList) const {
    std::vector<NewEntry> missing;
    if (!stored.is_array()) return missing;
    const std::string kind = this->kind();
    auto& files = m_ctx.platform.files;
    for (const auto& entry : stored) {
        const std::string img = stringMember(entry, "img");
        const std::string url = stringMember(entry, "url");
        // The stored name is about to become a path in the documents directory, so an unsafe one
        // is skipped, as is an entry with no link to look up.
        if (!isSafeFileName(img) || url.empty()) continue;
        std::error_code ec;
        // When the existence check itself fails, the picture is treated as present and is not
        // downloaded again.
        if (std::filesystem::exists(files.path(img, platform::BaseDir::Documents), ec) || ec) continue;
        for (const auto& item : serverList) {
            if (!item.is_object() || stringMember(item, "url") != url || stringMember(item, "device") != kind) continue;
            // Pairs the server's current key with the stored picture name, so the file lands where
            // the stored entry already points.
            if (const std::string key = safeKey(item); !key.empty()) missing.push_back({key, url, img});
            // The first server entry with this link and screen kind decides; if its key is
            // refused, later duplicates are not tried.
            break;
        }
    }
    return missing;
}

void MoreGamesFetch::startNextPictures() {
    auto& files = m_ctx.platform.files;
    // At least one download is allowed, since a setting of 0 would start nothing and leave the
    // fetch waiting for good.
    const long most = std::max<long>(1, m_ctx.settings.moreGamesPicturesInFlight);
    // Called again as answers arrive, so free slots are refilled. With a limit of 2 and five
    // pictures, the first two start now and a third when one of them finishes.
    while (m_nextPicture < m_pictures.size() && m_picturesInFlight < most) {
        // Copied because the download's callback keeps the entry until the answer; the index and
        // the in-flight count also move before the request is made.
        const NewEntry entry = m_pictures[m_nextPicture++];
        ++m_picturesInFlight;
        m_ctx.backupList.push_back(entry.img);
        platform::HttpRequest request;
        request.url = m_ctx.settings.serverBase + "/moregames/" + percentEncodeSegment(entry.pk);
        request.downloadMode = platform::DownloadMode::Replace;
        request.maxBodyBytes = m_ctx.settings.pictureMaxBytes;
        const std::string partial = files.path(entry.img + ".part", platform::BaseDir::Documents);
        m_transfers.push_back(m_ctx.platform.http.download(
            request, partial, {.onDone = [this, entry](const platform::HttpResponse& r) { onPicture(entry, r); }}));
    }
}

void MoreGamesFetch::onPicture(const NewEntry& entry, const platform::HttpResponse& response) {
    auto& files = m_ctx.platform.files;
    // Built before the visit check, so the clean-up below does not read entry after stop() has
    // dropped the transfers whose callbacks hold it.
    const std::string partial = files.path(entry.img + ".part", platform::BaseDir::Documents);
    if (stoppedByVisit()) {
        std::error_code ec;
        std::filesystem::remove(partial, ec);
        return;
    }
    const std::string target = files.path(entry.img, platform::BaseDir::Documents);
    std::error_code ec;
    if (response.isNetworkError) {
        m_ctx.log(lines().pictureNetworkError);
    } else if (response.status == 200) {
        m_ctx.log(lines().pictureOk);
        // By its full path: a documents directory given as a relative path is no resource name.
        if (m_ctx.platform.display.graphics().loadBitmap(partial)) {
            std::filesystem::rename(partial, target, ec);
            if (ec) m_ctx.log("[MoreGames] Не удалось сохранить изображение " + entry.img);
        } else {
            m_ctx.log("[MoreGames] Изображение не читается: " + entry.img);
        }
    } else {
        m_ctx.log(lines().pictureFailed);
    }
    // Clears the partial file after a failed answer, an undecodable picture or a failed rename.
    // After a successful rename nothing is left under that name, and the error code form does not
    // throw.
    std::filesystem::remove(partial, ec);
    // Every finished download counts, whatever its outcome.
    --m_picturesInFlight;
    if (++m_ctx.nn >= static_cast<int>(m_pictures.size())) m_step = Step::End;
    else startNextPictures();
}

} // namespace lumetta
