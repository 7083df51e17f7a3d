/*
 * Keeps a list of ads and now and then slides a banner for one of them over the current screen.
 * The list comes from the stored file or the built-in ad and is replaced when a download brings
 * entries; every entry passes through set, which drops incomplete ones and those whose link may
 * not be opened. The download runs as a small state machine stepped once a frame by
 * adsLoadFromNet. The timer drives adsStart, which shows or hides the banner; m_busy blocks both
 * while a slide runs. Timer, frame, download and slide callbacks hold a bare pointer to the
 * module, so the destructor cancels them.
 */
#include "outreach/Reklama.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "outreach/ReklamaBanner.h"
#include "shell/AppContext.h"
#include "shell/LocalFs.h"
#include "shell/ShapedTable.h"
#include "shell/SafeLink.h"
#include "shell/Screen.h"
#include "shell/TextBound.h"

namespace lumetta {

namespace {

const char* const kBuiltInHeadline = "Качай приложение «Громбули»";
const char* const kBuiltInText =
    "Все приключения Громбулей со всеми любимыми героями в одном приложении: описания героев и мультфильмов!";

std::string stringMember(const nlohmann::json& item, const char* key) {
    auto it = item.find(key);
    return it != item.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

} // namespace

Reklama::Reklama(AppContext& ctx) : m_ctx(ctx) {
    // 20, 30, 40 and 60 s after load, then the same pattern every minute.
    m_timer = m_ctx.platform.runtime.timers().start(kTickMs, 0, [this](int n) {
        // With ticks of 200 ms, n = 100 is 20 s and n = 150 is 30 s. At n = 300, 60 s, both
        // conditions hold, but the single test still makes one decision, not two.
        if (n % 100 == 0 || n % 150 == 0) adsStart();
    });
}

Reklama::~Reklama() {
    // The runtime may outlive the module: nothing of it may call back in.
    if (m_timer) m_timer->cancel();
    if (m_loaderFrame) m_loaderFrame->cancel();
    if (m_stacking) m_stacking->cancel();
    if (m_download) m_download->cancel();
    cancelAllAdsTransitions();
}

std::string Reklama::storedFileName() const { return m_ctx.profile.language + ".reklama.json"; }

// A stored or downloaded list is read whole: held to what the server's answer may be, which a
// list of crossPromotionMaxEntries bounded entries never comes near.
std::size_t Reklama::listBytes() const { return static_cast<std::size_t>(m_ctx.settings.httpMaxRequestBytes); }

void Reklama::adsLoad() {
    const auto table = loadShapedTable(*m_ctx.localfs, storedFileName(), isListTable, platform::BaseDir::Documents,
                                       listBytes());
    // A stored array counts as loaded even if it is empty or all its entries are dropped. The
    // built-in ad is then not added, and no banner shows until a download brings entries.
    if (table && adsRead(*table)) {
        m_ctx.log("загрузили локальную рекламу");
        return;
    }
    adsInit();
}

bool Reklama::adsRead(const nlohmann::json& table) {
    if (!table.is_array()) return false;
    // Replaces a list already in memory, so the items are not added to the old ones.
    m_list.emplace();
    appendAll(table);
    return true;
}

void Reklama::appendAll(const nlohmann::json& items) {
    // A negative limit becomes 0 and takes no entries; cast directly it would become a huge
    // number.
    const auto most = static_cast<std::size_t>(std::max<long>(0, m_ctx.settings.crossPromotionMaxEntries));
    std::size_t seen = 0;
    for (const auto& item : items) {
        // Items are counted before they are checked, so dropped ones use up the limit too. With a
        // limit of 2, the third item makes seen 3 and ends the loop, even if the first two were
        // dropped.
        if (++seen > most) {
            m_ctx.log("реклама: в списке " + std::to_string(items.size()) + " записей, взяты первые " +
                      std::to_string(most));
            break;
        }
        appendFrom(item);
    }
}

void Reklama::adsInit() {
    set(kBuiltInText, m_ctx.settings.crossPromotionLink, kBuiltInHeadline);
    m_ctx.log("инициализировали новую локальную рекламу");
    adsSave();
}

void Reklama::adsSave() {
    bool saved = false;
    // An absent list is not written, so the stored file stays as it was, and the console reports a
    // failed save. An empty list is written as an empty array.
    if (m_list) {
        nlohmann::json table = nlohmann::json::array();
        for (const auto& e : *m_list) table.push_back({{"name", e.name}, {"text", e.text}, {"url", e.url}});
        saved = m_ctx.localfs->saveTable(table, storedFileName());
    }
    m_ctx.log(saved ? "сохранили локальную рекламу" : "Не удалось сохранить локальную рекламу");
}

void Reklama::appendFrom(const nlohmann::json& item) {
    if (!item.is_object()) return;
    set(stringMember(item, "text"), stringMember(item, "url"), stringMember(item, "name"));
}

void Reklama::set(const std::string& text, const std::string& link, const std::string& headline) {
    // Made before the checks, so the list exists even when the entry is dropped; adsSave can then
    // write it.
    if (!m_list) m_list.emplace();
    if (text.empty() || link.empty() || headline.empty()) return;
    const auto most = static_cast<std::size_t>(std::max<long>(1, m_ctx.settings.textMaxBytes));
    // A link is opened whole or not at all: cut, it would lead somewhere else.
    if (link.size() > most || !isOpenableLink(link)) {
        m_ctx.log("реклама без безопасной ссылки пропущена: " + printableLink(link));
        return;
    }
    bool cut = false, headlineCut = false;
    AdEntry entry{boundedText(headline, most, &headlineCut), boundedText(text, most, &cut), link};
    if (cut || headlineCut) m_ctx.log("реклама: текст длиннее " + std::to_string(most) + " байт обрезан");
    m_list->push_back(std::move(entry));
}

int Reklama::adsSize() const { return m_list ? static_cast<int>(m_list->size()) : 0; }

void Reklama::adsClear() {
    if (!m_list || m_list->empty()) return;
    // Leaves the list absent, not empty; callers that go on to fill it make it again.
    m_list.reset();
    m_ctx.log("очистили локальную рекламу");
}

std::optional<AdEntry> Reklama::getValue(const std::optional<std::string>& headline) {
    // This also guards the draw below, which has no valid range for an empty list.
    if (!m_list || m_list->empty()) return std::nullopt;
    // The draw runs from 1 to the size, hence the -1 for the index. It settles only the headline:
    // with headlines A, B, A a draw of 3 seeks A and returns the first entry, so entries sharing a
    // headline all lead to the earliest.
    const std::string sought =
        headline ? *headline : (*m_list)[static_cast<std::size_t>(m_random.between(1, adsSize()) - 1)].name;
    for (const auto& e : *m_list)
        if (e.name == sought) return e;
    return std::nullopt;
}

void Reklama::adsLoadFromNet() {
    if (m_loader == Loader::Idle) {
        // The state changes before the listener is added, so calls from the frame listener or from
        // outside return at the Waiting test and do not start a second fetch.
        m_loader = Loader::Waiting;
        m_loaderFrame = m_ctx.platform.runtime.frames().add([this] { adsLoadFromNet(); });
        platform::HttpRequest request;
        request.url = m_ctx.settings.serverBase + kListPath;
        request.downloadMode = platform::DownloadMode::Replace;
        // Read into memory whole once it is here: held to what a request's answer may be.
        request.maxBodyBytes = m_ctx.settings.httpMaxRequestBytes;
        // The download goes to the temporary folder under the name the kept list has in the
        // documents folder. The kept list is thus overwritten only by adsSave, after the download
        // has been read and found to hold items.
        m_download = m_ctx.platform.http.download(request, m_ctx.platform.files.path(storedFileName(), platform::BaseDir::Temporary),
                                                  {.onDone = [this](const platform::HttpResponse& r) { onListDownloaded(r); }});
        return;
    }
    if (m_loader == Loader::Waiting) return;
    if (m_loader == Loader::Downloaded) {
        // Waiting bars a nested call from reading the list again. Once it is read, Finished falls
        // through to the block below, so the listener is removed and the state returns to Idle in
        // the same call.
        m_loader = Loader::Waiting;
        readDownloadedList();
        m_loader = Loader::Finished;
    }
    if (m_loader == Loader::Finished) {
        if (m_loaderFrame) m_loaderFrame->cancel();
        m_loaderFrame.reset();
        m_loader = Loader::Idle;
    }
}

// Only records the outcome; the next call of adsLoadFromNet acts on it. Any status other than 200
// goes straight to Finished, which leaves the current list in use.
void Reklama::onListDownloaded(const platform::HttpResponse& response) {
    m_download.reset();
    if (response.isNetworkError) {
        m_ctx.log("Ошибка сети: не удалось загрузить рекламу");
        m_loader = Loader::Finished;
    } else if (response.status == 200) {
        m_ctx.log("успешно проверили новую рекламу на сервере");
        m_loader = Loader::Downloaded;
    } else {
        m_ctx.log("сеть есть, но загрузить рекламу не удалось");
        m_loader = Loader::Finished;
    }
}

void Reklama::readDownloadedList() {
    const auto table = m_ctx.localfs->loadTable(storedFileName(), platform::BaseDir::Temporary, listBytes());
    // An unreadable, wrongly shaped or empty answer returns before adsClear, so the current ads
    // stay both in memory and on disk.
    if (!table || !table->is_array() || table->empty()) {
        m_ctx.log("новой рекламы нет");
        return;
    }
    adsClear();
    m_list.emplace(); // every entry may be dropped: the list is then empty, not absent
    appendAll(*table);
    adsSave();
    m_ctx.log("загрузили интернет рекламу");
}

void Reklama::adsStart() {
    // A banner that is out goes at the next decision without a draw. One shown at 30 s leaves at
    // 40 s, one shown at 40 s leaves at 60 s, unless a touch removes it earlier.
    if (m_banner) {
        adsHide();
        return;
    }
    if (m_random.between(1, 5) == 2) adsShow();
}

void Reklama::adsShow() {
    if (m_banner || m_busy) return;
    const auto entry = getValue();
    if (!entry) return;

    m_side = m_random.between(1, 2);
    // Side 1 starts at x = -700 and side 2 at 700. The value is kept because adsHide slides the
    // banner out by the side it came from.
    m_offScreenX = m_side == 1 ? -kOffScreenX : kOffScreenX;
    // The two pictures alternate; as the member starts at 1, the first banner gets picture 2.
    m_pictureNumber = m_pictureNumber == 1 ? 2 : 1;
    auto group = makeReklamaBanner(m_ctx, *entry,
                                   {.side = m_side,
                                    .pictureNumber = m_pictureNumber,
                                    .coverMargin = kOffScreenX,
                                    .onClose = [this](const platform::TouchEvent& e) { return closeAds(e); },
                                    .onText = [this](const platform::TouchEvent& e, const std::string& link) {
                                        return adsOnTouch(e, link);
                                    }});
    if (!group) return;
    // Set only once there is a group to slide: the completion of a slide is what clears the flag,
    // so setting it before the return above would block every later banner.
    m_busy = true;

    // On top of the display; a screen opened while the banner is out is drawn above it.
    m_ctx.platform.runtime.stage().root().insert(group);
    m_banner = group;
    m_screenBelow = m_ctx.rootGroup;
    if (m_stacking) m_stacking->cancel();
    m_stacking = m_ctx.platform.runtime.frames().add([this] { keepBelowNewScreens(); });

    group->setX(m_offScreenX);
    m_slides.push_back(m_ctx.platform.runtime.transitions().to(
        group, {.x = 0.0, .time = kSlideMs, .onComplete = [this] { m_busy = false; }}));
}

void Reklama::keepBelowNewScreens() {
    if (!m_banner) return;
    const platform::GroupPtr& root = m_ctx.rootGroup;
    // Does nothing until the root group differs from the one last seen. If that earlier screen has
    // been destroyed, lock gives null and the new root still counts as different.
    if (!root || root == m_screenBelow.lock()) return;
    auto& stage = m_ctx.platform.runtime.stage().root();
    // Detached before the index is looked up, because its removal shifts the groups above it. In
    // the order A, banner, B with B new, B moves from 2 to 1, and inserting at 1 puts the banner
    // back below B; the old index 2 would put it above. A root not found directly on the stage
    // leaves the banner on top.
    stage.detach(*m_banner);
    const auto index = stage.indexOf(*root);
    stage.insert(index ? *index : stage.numChildren(), m_banner);
    m_screenBelow = root;
}

void Reklama::adsHide() {
    // A request during either slide is dropped, not queued, so a banner still sliding in stays out
    // until a later touch or timer decision.
    if (!m_banner || m_busy) return;
    m_busy = true;
    m_slides.push_back(m_ctx.platform.runtime.transitions().to(m_banner, {.x = m_offScreenX, .time = kSlideMs, .onComplete = [this] {
        // Drops the handles of both the slide in and the slide out, so the vector does not grow
        // with each banner. The group has to leave the screen before m_banner is reset, as the
        // removal needs it, and m_busy is cleared last, when a new banner may be shown.
        cancelAllAdsTransitions();
        m_ctx.screen->remove(m_banner);
        m_banner.reset();
        if (m_stacking) m_stacking->cancel();
        m_stacking.reset();
        m_busy = false;
    }}));
}

void Reklama::cancelAllAdsTransitions() {
    for (auto& slide : m_slides)
        if (slide) slide->cancel();
    m_slides.clear();
}

bool Reklama::closeAds(const platform::TouchEvent& event) {
    // A touch that the screen below takes at its start never reaches this layer again, so the
    // banner goes when a touch begins here (and when one ends here); the touch goes on below.
    if (event.phase == platform::TouchPhase::Began || event.phase == platform::TouchPhase::Ended) adsHide();
    return false;
}

bool Reklama::adsOnTouch(const platform::TouchEvent& event, const std::string& link) {
    // The other phases are answered with true as well, unlike closeAds, which returns false to
    // pass the touch on. Only the end of the touch acts, so one tap opens the link once.
    if (event.phase != platform::TouchPhase::Ended) return true;
    adsHide();
    // The link is tested again at the moment of opening. It opens even if adsHide did nothing
    // because the banner was still sliding in.
    if (isOpenableLink(link))
        m_ctx.platform.system.openUrl(link);
    else
        m_ctx.log("ссылка рекламы отклонена: " + printableLink(link));
    return true;
}

} // namespace lumetta
