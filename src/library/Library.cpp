#include "library/Library.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "library/LibraryContext.h"
#include "library/LibraryFile.h"
#include "outreach/Reklama.h"
#include "shell/EpisodeFileNames.h"
#include "shell/JsonListElements.h"
#include "shell/LocalFs.h"
#include "shell/Texts.h"

namespace lumetta {

namespace {

const char* const kLibraryFile = "lumetta.settings";
const char* const kBadges[] = {"love", "pick", "new"};
constexpr int kSeededEpisodes = 6;

std::string forcopyFolder(const Profile& profile) { return profile.device2 + "/" + profile.language + "/forcopy/"; }

} // namespace

void Library::openLibrary() {
    std::optional<std::vector<EpisodeRecord>> loaded = load();

    bool toSave = false;
    if (!loaded) {
        m_ctx.log("[Settings] инициализация");
        m_ctx.mediaStash.emplace();
        seed();
        toSave = true;
    } else {
        m_ctx.log("[Settings] загруженo");
        m_ctx.mediaStash = std::move(loaded);
        for (auto& record : *m_ctx.mediaStash) {
            if (record.now_downloading) {
                record.now_downloading = false;
                toSave = true;
            }
            if (record.is_downloaded && !exist(record.videoFile)) {
                // A deletion or a cleaning that went no further than the file: the episode is
                // offered again instead of staying in My cartoons with nothing to play.
                m_ctx.log("[Settings] нет видеофайла " + record.videoFile + ": эпизод снова можно скачать");
                record.is_downloaded = false;
                record.is_favourite = false;
                toSave = true;
            }
        }
    }

    m_ctx.reklama->adsLoad();
    if (toSave) save_settings();
}

// A record that does not decode, or whose id or names the library cannot keep, is kept aside as
// it was and written back at every save: nothing of the user's file is lost, and nothing in it
// builds a path. A file with no usable record at all counts as damaged: it is kept as
// "lumetta.settings.damaged" (by the stored-table module) and the library is seeded.
std::optional<std::vector<EpisodeRecord>> Library::load() {
    m_keptAside.clear();
    const auto read = m_ctx.localfs->readText(kLibraryFile);
    if (!read.text) return std::nullopt;
    return recordsFromText(*read.text);
}

std::optional<std::vector<EpisodeRecord>> Library::recordsFromText(const std::string& text) {
    m_keptAside.clear();
    std::string why;
    const LocalFs::Read whole = LocalFs::decodeText(text, &why);
    if (whole.table) return recordsFrom(*whole.table);
    // One record the JSON reader refuses (a number no double holds, a broken text) must not
    // take the others with it: the list is split into its elements and each is read alone.
    const auto elements = jsonListElements(text);
    if (!elements || elements->empty()) {
        m_ctx.localfs->markDamaged(kLibraryFile, platform::BaseDir::Documents, why);
        return std::nullopt;
    }
    std::vector<EpisodeRecord> records;
    std::size_t index = 0;
    for (const std::string_view element : *elements) {
        ++index;
        const LocalFs::Read item = LocalFs::decodeText(std::string(element));
        if (item.table) {
            take(*item.table, index, records);
        } else {
            m_ctx.log("[Settings] запись " + std::to_string(index) +
                      " не используется (не читается как JSON), она остаётся в файле как есть");
            m_keptAside.emplace_back(element);
        }
    }
    return usableOrDamaged(std::move(records));
}

std::optional<std::vector<EpisodeRecord>> Library::recordsFrom(const nlohmann::json& table) {
    m_keptAside.clear();
    if (!table.is_array()) {
        m_ctx.log("[Settings] файл библиотеки не список записей");
        m_ctx.localfs->markDamaged(kLibraryFile);
        return std::nullopt;
    }
    std::vector<EpisodeRecord> records;
    std::size_t index = 0;
    for (const auto& item : table) take(item, ++index, records);
    return usableOrDamaged(std::move(records));
}

void Library::take(const nlohmann::json& item, std::size_t index, std::vector<EpisodeRecord>& records) {
    std::string why;
    auto record = EpisodeRecord::fromJson(item, &why);
    if (record && !record->isKeepable(m_ctx.profile.language)) why = "недопустимый id или имена файлов";
    if (record && why.empty()) {
        records.push_back(std::move(*record));
        return;
    }
    m_ctx.log("[Settings] запись " + std::to_string(index) + " не используется (" + why +
              "), она остаётся в файле как есть");
    m_keptAside.push_back(item.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<std::vector<EpisodeRecord>> Library::usableOrDamaged(std::vector<EpisodeRecord> records) {
    if (!m_keptAside.empty() && records.empty()) {
        m_ctx.log("[Settings] в файле библиотеки нет ни одной годной записи");
        m_keptAside.clear();
        m_ctx.localfs->markDamaged(kLibraryFile);
        return std::nullopt;
    }
    return records;
}

std::vector<std::string> Library::seedResources(const Profile& profile) {
    const std::string forcopy = forcopyFolder(profile);
    std::vector<std::string> names;
    for (const char* badge : kBadges) names.push_back(forcopy + badge + ".res");
    for (int i = 1; i <= kSeededEpisodes; ++i) {
        names.push_back(forcopy + std::to_string(i) + ".res");
        names.push_back(forcopy + std::to_string(i) + "_1.res");
    }
    return names;
}

void Library::seed() {
    const std::string& language = m_ctx.profile.language;
    const std::string forcopy = forcopyFolder(m_ctx.profile);
    const auto copy = [&](const std::string& source, const std::string& target) {
        // A picture that cannot be copied is only missing; its record stays.
        copyResourceFile(forcopy + source, platform::BaseDir::Resources, target, platform::BaseDir::Documents);
    };

    for (const char* badge : kBadges)
        copy(std::string(badge) + ".res", "lumetta." + language + "." + badge + ".png");

    for (int i = 1; i <= kSeededEpisodes; ++i) {
        const auto text = [&](const char* table) { return m_ctx.T ? m_ctx.T->text(table, language, i) : std::string{}; };
        EpisodeRecord record;
        record.id = text("m_id");
        record.pk = i;
        record.header = text("m_zag");
        record.text = text("m_txt");
        const EpisodeFileNames names = episodeFileNames(record.id, language);
        record.thumbnail = names.thumbnail;
        record.screenshot = names.screenshot;
        record.videoFile = names.video;
        record.size = 158;
        m_ctx.mediaStash->push_back(record);
        copy(std::to_string(i) + ".res", record.thumbnail);
        copy(std::to_string(i) + "_1.res", record.screenshot);
    }
}

void Library::save_settings() {
    if (!m_ctx.mediaStash) m_ctx.mediaStash.emplace();
    sort_media();
    if (m_ctx.localfs->saveText(m_text.of(*m_ctx.mediaStash, m_keptAside), kLibraryFile)) {
        m_ctx.log("[Settings] сохранено");
        backUpOff();
    } else {
        // The library in memory goes on; the next save writes all of it.
        m_ctx.log("[Settings] Не удалось сохранить!");
    }
    m_ctx.reklama->adsSave();
}

bool Library::writeUnordered() {
    if (!m_ctx.mediaStash) m_ctx.mediaStash.emplace();
    return m_ctx.localfs->saveText(m_text.of(*m_ctx.mediaStash, m_keptAside), kLibraryFile);
}

void Library::sort_media() {
    if (m_ctx.mediaStash) sort_media(*m_ctx.mediaStash);
}

// What three stable partitions give (new to the front, then downloaded, then favourites, the last
// deciding most): a stable ordering by one key, favourite, downloaded, new. A list already in
// that order (most saves move nothing) is left as it is; otherwise each record moves once.
void Library::sort_media(std::vector<EpisodeRecord>& records) {
    const auto key = [](const EpisodeRecord& r) {
        return (r.is_favourite ? 4 : 0) | (r.is_downloaded ? 2 : 0) | (r.is_new ? 1 : 0);
    };
    if (std::is_sorted(records.begin(), records.end(),
                       [&](const EpisodeRecord& a, const EpisodeRecord& b) { return key(a) > key(b); }))
        return;
    std::array<std::size_t, 9> start{}; // where each key's run begins, the highest key first
    for (const auto& r : records) ++start[8 - key(r)];
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<std::size_t> order(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) order[start[7 - key(records[i])]++] = i;
    std::vector<EpisodeRecord> sorted;
    sorted.reserve(records.size());
    for (std::size_t i : order) sorted.push_back(std::move(records[i]));
    records = std::move(sorted);
}

bool Library::exist(const std::optional<std::string>& name, platform::BaseDir dir, bool skip) const {
    if (skip || !name || name->empty()) return false;
    const std::string path = m_ctx.platform.files.path(*name, dir);
    // A directory opens for reading too, yet holds no picture or film.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    return static_cast<bool>(in);
}

bool Library::copyResourceFile(const std::string& sourceName, platform::BaseDir sourceDir,
                               const std::string& targetName, platform::BaseDir targetDir) {
    auto& files = m_ctx.platform.files;
    const std::string targetPath = files.path(targetName, targetDir);
    std::ifstream source(files.path(sourceName, sourceDir), std::ios::binary);
    std::ofstream target(targetPath, std::ios::binary | std::ios::trunc);
    if (!target) {
        m_ctx.log("writeFileName open error!");
        return false;
    }
    // The target was emptied on opening; a failed copy takes it away again, so that no empty
    // picture stands where the screens look for a real one.
    const auto fail = [&](const char* line) {
        m_ctx.log(line);
        target.close();
        std::remove(targetPath.c_str());
        return false;
    };
    std::string bytes;
    // read() turns a failing read (a directory, an I/O error) into a stream state; an
    // istreambuf_iterator would let it escape as an exception.
    char chunk[65536];
    while (source && source.read(chunk, sizeof chunk).gcount() > 0)
        bytes.append(chunk, static_cast<std::size_t>(source.gcount()));
    if (bytes.empty()) return fail("read error!");
    target.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    target.flush();
    if (!target) return fail("write error!");
    m_ctx.backupList.push_back(targetName);
    return true;
}

bool Library::backUpOff() {
    if (m_ctx.backupList.empty()) return true;
    m_ctx.iterBU = 0;
    m_ctx.timerBU.push_back(m_ctx.platform.runtime.timers().start(kBackupTickMs, 0, [this](int) { backupTick(); }));
    m_ctx.log("---------------- Start iCloud backup ----------------");
    return false;
}

void Library::backupTick() {
    auto& list = m_ctx.backupList;
    if (!list.empty() && m_ctx.iterBU <= kBackupAttempts) {
        const std::string head = list.front();
        if (m_ctx.platform.files.excludeFromBackup(m_ctx.platform.files.path(head, platform::BaseDir::Documents))) {
            m_ctx.log("OK:  " + head);
            list.erase(list.begin());
            m_ctx.iterBU = 0;
        } else {
            ++m_ctx.iterBU;
        }
        // A file that keeps failing gives way to the next one, which then gets one attempt.
        if (m_ctx.iterBU == kBackupAttempts && !list.empty()) std::rotate(list.begin(), list.begin() + 1, list.end());
        return;
    }
    for (auto& timer : m_ctx.timerBU) timer->cancel();
    m_ctx.timerBU.clear();
    m_ctx.log("-------------------- End backup ---------------------");
}

} // namespace lumetta
