/*
 * Answers the catalogue with each item's video size and SHA-256 filled in or corrected, and keeps
 * the built text until a file changes. served() steers it all: a new version of the catalogue file
 * is read and built, while an unchanged one only has its videos looked at again from time to time.
 * The cached state is guarded by one mutex, which build(), videosUnchanged() and logNew() expect
 * to be held already. A failed rebuild leaves the earlier answer in place.
 */
#include "CatalogueAnswer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "ContentStore.h"

namespace lumetta::server {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::ordered_json;

// The whole file, or none when it cannot be read or holds more than `maxBytes`.
std::optional<std::string> readBounded(const fs::path& path, size_t maxBytes, std::string* why)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *why = "cannot be opened";
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    while (true) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            ::close(fd);
            *why = "cannot be read";
            return std::nullopt;
        }
        if (got == 0)
            break;
        // Counted on the bytes read, before they are appended, so a file that grows during the
        // read is still bounded. Exactly maxBytes passes.
        if (text.size() + static_cast<size_t>(got) > maxBytes) {
            ::close(fd);
            *why = "is over the limit of " + std::to_string(maxBytes) + " bytes (--max-catalogue-bytes)";
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
    ::close(fd);
    return text;
}

// The pk as the text of its path segment; none when it names no servable folder.
std::optional<std::string> keyOf(const Json& item)
{
    auto pk = item.find("pk");
    if (pk == item.end())
        return std::nullopt;
    // The number 12 and the string "12" give the same key and so the same folder.
    std::string key;
    if (pk->is_number_unsigned())
        key = std::to_string(pk->get<uint64_t>());
    else if (pk->is_number_integer())
        key = std::to_string(pk->get<int64_t>());
    else if (pk->is_string())
        key = pk->get<std::string>();
    else
        return std::nullopt;
    // build() joins the key to the episodes path, so it has to pass this check first.
    if (!ContentStore::isValidKey(key))
        return std::nullopt;
    return key;
}

bool statesSize(const Json& item, uint64_t size)
{
    auto stated = item.find("size_bytes");
    if (stated == item.end())
        return false;
    if (stated->is_number_unsigned())
        return stated->get<uint64_t>() == size;
    // The sign is tested before the cast, which would turn -1 into the largest 64-bit value.
    return stated->is_number_integer() && stated->get<int64_t>() >= 0 && static_cast<uint64_t>(stated->get<int64_t>()) == size;
}

bool statesSha(const Json& item, const std::string& sha)
{
    // Compared character by character, so the same digest in another letter case counts as a
    // mismatch.
    auto stated = item.find("sha256");
    return stated != item.end() && stated->is_string() && stated->get<std::string>() == sha;
}

} // namespace

CatalogueAnswer::CatalogueAnswer(fs::path catalogue, fs::path episodes, size_t maxBytes,
                                 std::chrono::milliseconds videoRecheck)
    : m_catalogue(std::move(catalogue))
    , m_episodes(std::move(episodes))
    , m_maxBytes(maxBytes)
    , m_videoRecheck(videoRecheck)
{
}

void CatalogueAnswer::setLog(Log log)
{
    // served() calls the log while holding this mutex, so a log function must not call back into
    // this object: it would deadlock.
    std::lock_guard lock(m_mutex);
    m_log = std::move(log);
}

std::optional<std::string> CatalogueAnswer::text()
{
    auto answer = served();
    if (!answer)
        return std::nullopt;
    // Copies the whole text; served() shares it instead.
    return *answer->text;
}

std::optional<CatalogueAnswer::Served> CatalogueAnswer::served()
{
    // The file's stat is taken before the lock, so requests on every thread do not queue for
    // one another's system call; a change seen by two of them is built once, by the first.
    const auto now = std::chrono::steady_clock::now();
    auto version = versionOf(m_catalogue);
    std::lock_guard lock(m_mutex);
    if (!version) {
        // Forgetting the version makes a file that comes back be read afresh, even if it is the
        // same one. m_built stays, ready to be answered should the returning file not parse.
        m_version.reset();
        return std::nullopt;
    }
    if (version != m_version) {
        // Recorded before the read and whatever its outcome. A bad file is thus read and logged
        // once per version, not on every request, and a change made after the stat shows as a new
        // version on a later call.
        m_version = version;
        std::string why;
        auto stored = readBounded(m_catalogue, m_maxBytes, &why);
        std::optional<Built> built;
        if (stored) {
            built = build(*stored);
            why = "is not a JSON array";
        }
        m_builtFromCurrent = built.has_value();
        if (built) {
            built->modified = version->modifiedNs / 1'000'000'000;
            // Moved only after build() has read it. Kept so that a changed video can be answered
            // without reading the catalogue file again, which may be a bad one by then.
            m_stored = std::move(*stored);
            m_built = std::move(built);
            m_videosChecked = now;
        } else if (m_log) {
            m_log("catalogue: " + m_catalogue.string() + " " + why + "; "
                  + (m_built ? "still answering the catalogue read before" : "answering 404 until it is mended"));
        }
    } else if (m_built && now - m_videosChecked >= m_videoRecheck) {
        // Set before the check, so the videos are looked at no more than once per interval,
        // whatever the check finds.
        m_videosChecked = now;
        if (!videosUnchanged())
            if (auto rebuilt = build(m_stored)) {
                // build() leaves modified at 0, and the catalogue file's own time has not changed,
                // so the earlier value is carried over.
                rebuilt->modified = m_built->modified;
                m_built = std::move(rebuilt);
            }
    }
    if (!m_built)
        return std::nullopt;
    // Both conditions are needed: after a bad file replaces a good one, the text still equals
    // m_stored but no longer the file on disk.
    return Served{m_built->text, m_built->unchanged && m_builtFromCurrent, m_built->hash, m_built->modified};
}

bool CatalogueAnswer::videosUnchanged() const
{
    // videos and versions run in parallel. A missing video has an empty version, so one that
    // appears later counts as a change too.
    for (size_t i = 0; i < m_built->videos.size(); ++i)
        if (versionOf(m_built->videos[i]) != m_built->versions[i])
            return false;
    return true;
}

std::optional<CatalogueAnswer::Built> CatalogueAnswer::build(const std::string& stored)
{
    Json catalogue = Json::parse(stored, nullptr, false);
    if (catalogue.is_discarded() || !catalogue.is_array())
        return std::nullopt;
    Built built;
    // A set, so two items with the same pk and the same fault give one log line.
    std::set<std::string> problems;
    bool changed = false;
    size_t added = 0;
    for (auto& item : catalogue) {
        if (!item.is_object())
            continue;
        // An item without a usable key goes out as written, and no video is watched for it.
        auto key = keyOf(item);
        if (!key)
            continue;
        const std::string where = "episodes/" + *key + "/video.mp4";
        fs::path path = m_episodes / *key / "video.mp4";
        built.videos.push_back(path);
        // Taken before the digest: a video replaced between the two steps then differs from this
        // version at the next recheck and is digested again.
        built.versions.push_back(versionOf(path));
        auto digest = m_digests.of(path);
        if (!digest) {
            // An item that states neither field is already right, so it does not force the text to
            // be rewritten.
            if (item.contains("size_bytes") || item.contains("sha256")) {
                item.erase("size_bytes");
                item.erase("sha256");
                changed = true;
            }
            problems.insert("catalogue: no readable video at " + where + "; its item goes out without size_bytes and sha256");
            continue;
        }
        // Both fields must match to leave the item alone; one missing or wrong rewrites both.
        if (statesSize(item, digest->size) && statesSha(item, digest->sha256))
            continue;
        if (item.contains("size_bytes") || item.contains("sha256"))
            problems.insert("catalogue: the size_bytes or sha256 stated for pk " + *key + " do not match " + where
                               + "; answering the file's own");
        else
            ++added;
        item["size_bytes"] = digest->size;
        item["sha256"] = digest->sha256;
        changed = true;
    }
    if (added)
        problems.insert("catalogue: " + std::to_string(added) + " item(s) written without size_bytes and sha256 get their video's");
    m_digests.keepOnly(built.videos);
    logNew(problems);
    built.unchanged = !changed;
    // One changed item rewrites the whole text in compact form, losing the file's spacing. With no
    // change the stored bytes are used as they are.
    auto text = std::make_shared<const std::string>(changed ? catalogue.dump(-1, ' ', false, Json::error_handler_t::replace)
                                                            : stored);
    // FNV-1a: cheap, and enough to tell one version of a catalogue from the next.
    uint64_t hash = 0xcbf29ce484222325ull;
    // The bytes are taken as unsigned, since a signed char above 127 would be sign-extended and
    // alter the upper bits of the hash.
    for (unsigned char c : *text)
        hash = (hash ^ c) * 0x100000001b3ull;
    built.hash = hash;
    built.text = std::move(text);
    return built;
}

void CatalogueAnswer::logNew(const std::set<std::string>& problems)
{
    if (m_log)
        for (const auto& problem : problems)
            if (!m_logged.count(problem))
                m_log(problem);
    // Replaced, not added to: a problem that is gone from one build and back in a later one is
    // logged again. This happens without a log as well, so one set later does not hear of problems
    // already found.
    m_logged = problems;
}

} // namespace lumetta::server
