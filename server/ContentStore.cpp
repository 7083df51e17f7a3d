/*
 * Turns keys and list names into paths under one content root and reads the JSON lists kept there.
 * A key passes isValidKey before it is joined to the root: episodePath and moregamesPicturePath
 * stop at that point, while episodeFile and moregamesPicture go on to require a regular file on
 * disk. The catalogue is delegated to CatalogueAnswer; the other lists are read from disk again at
 * each call. A list that cannot be read becomes nullopt, and an empty vector of keys.
 */
#include "ContentStore.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "CatalogueAnswer.h"

namespace lumetta::server {

namespace fs = std::filesystem;

std::optional<std::string> readWholeFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream text;
    // An empty file sets failbit on text, not on in, so it still yields an empty string and not
    // nullopt.
    text << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return text.str();
}

// m_catalogue's paths are built from m_root, which works because the class declares m_root first.
ContentStore::ContentStore(fs::path root, size_t maxCatalogueBytes)
    : m_root(std::move(root))
    , m_catalogue(std::make_unique<CatalogueAnswer>(m_root / "catalogue.json", m_root / "episodes", maxCatalogueBytes))
{
}

ContentStore::~ContentStore() = default;

void ContentStore::setLog(std::function<void(const std::string&)> log) { m_catalogue->setLog(std::move(log)); }

std::optional<std::string> ContentStore::catalogue() const { return m_catalogue->text(); }

std::optional<CatalogueAnswer::Served> ContentStore::catalogueServed() const { return m_catalogue->served(); }

bool ContentStore::isValidKey(const std::string& key)
{
    if (key.empty() || key.size() > 64)
        return false;
    // With no dot, slash or backslash allowed, a key stays a single path component: "..", "a/b"
    // and "C:" all fail.
    for (char c : key) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<std::string> ContentStore::readText(const std::string& name) const
{
    auto path = regularFile(m_root / name);
    if (!path)
        return std::nullopt;
    return readWholeFile(*path);
}

std::optional<fs::path> ContentStore::regularFile(const fs::path& path) const
{
    // Passing ec makes a missing or inaccessible path return false instead of throwing.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    return path;
}

std::optional<fs::path> ContentStore::episodePath(const std::string& pk, EpisodeFile which) const
{
    if (!isValidKey(pk))
        return std::nullopt;
    const char* name = which == EpisodeFile::Thumbnail ? "thumbnail.png"
        : which == EpisodeFile::Screenshot             ? "screenshot.png"
                                                       : "video.mp4";
    return m_root / "episodes" / pk / name;
}

std::optional<fs::path> ContentStore::moregamesPicturePath(const std::string& pk) const
{
    if (!isValidKey(pk))
        return std::nullopt;
    return m_root / "moregames" / (pk + ".png");
}

std::optional<fs::path> ContentStore::episodeFile(const std::string& pk, EpisodeFile which) const
{
    auto path = episodePath(pk, which);
    return path ? regularFile(*path) : std::nullopt;
}

std::optional<fs::path> ContentStore::moregamesPicture(const std::string& pk) const
{
    auto path = moregamesPicturePath(pk);
    return path ? regularFile(*path) : std::nullopt;
}

namespace {

// The "pk" of each object of a JSON array, as the text that goes into a path.
std::vector<std::string> keysOf(const std::optional<std::string>& text)
{
    std::vector<std::string> keys;
    if (!text)
        return keys;
    // With false as the last argument, malformed text gives a discarded value and no exception.
    auto json = nlohmann::json::parse(*text, nullptr, false);
    if (json.is_discarded() || !json.is_array())
        return keys;
    std::set<std::string> seen;
    for (const auto& item : json) {
        if (!item.is_object() || !item.contains("pk"))
            continue;
        const auto& pk = item["pk"];
        std::string key;
        if (pk.is_string())
            key = pk.get<std::string>();
        else if (pk.is_number_integer())
            key = std::to_string(pk.get<long long>());
        else
            continue;
        // seen drops repeats while keys keeps the list order: pk 101, then "101", then "a/b" gives
        // just "101".
        if (ContentStore::isValidKey(key) && seen.insert(key).second)
            keys.push_back(key);
    }
    return keys;
}

} // namespace

std::vector<std::string> ContentStore::episodeKeys() const { return keysOf(catalogue()); }

std::vector<std::string> ContentStore::moregamesKeys() const { return keysOf(moregames()); }

} // namespace lumetta::server
