// The content directory, and the only way request paths reach files in it.
//
//   ContentStore store("build/content");
//   if (auto file = store.episodeFile("101", EpisodeFile::Video)) serve(*file);
//
// Layout:
//   catalogue.json                       the list answered at /lumetta/ (see CatalogueAnswer)
//   episodes/{pk}/thumbnail.png          /lumetta/{pk}/thumbnail
//   episodes/{pk}/screenshot.png         /lumetta/{pk}/screenshot
//   episodes/{pk}/video.mp4              /lumetta/{pk}/video/
//   ads.json                             /ads/android/lumetta/
//   moregames.json                       /moregames
//   moregames/{pk}.png                   /moregames/{pk}
//   .studio/                             lumetta-studio's own (its lock and work); never answered
// Keys from requests must match [A-Za-z0-9_-]{1,64}; anything else is not found, so no request
// can name a file outside the directory.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CatalogueAnswer.h"

namespace lumetta::server {

enum class EpisodeFile { Thumbnail, Screenshot, Video };


// A catalogue far larger than a thousand items could ever need.
constexpr size_t kDefaultMaxCatalogueBytes = 64 * 1024 * 1024;

class ContentStore {
public:
    explicit ContentStore(std::filesystem::path root, size_t maxCatalogueBytes = kDefaultMaxCatalogueBytes);
    ~ContentStore();

    // Where the catalogue's problems are said (a video missing, a file that does not parse).
    void setLog(std::function<void(const std::string&)> log);

    static bool isValidKey(const std::string& key);

    const std::filesystem::path& root() const { return m_root; }

    static constexpr const char* kCatalogue = "catalogue.json";
    static constexpr const char* kAds = "ads.json";
    static constexpr const char* kMoregames = "moregames.json";

    // The catalogue as answered: every item's size_bytes and sha256 true to its video.
    std::optional<std::string> catalogue() const;
    // The same, shared with the answers in flight, with what its validators are made from.
    std::optional<CatalogueAnswer::Served> catalogueServed() const;
    std::optional<std::string> ads() const { return readText(kAds); }
    std::optional<std::string> moregames() const { return readText(kMoregames); }

    std::optional<std::filesystem::path> episodeFile(const std::string& pk, EpisodeFile which) const;
    std::optional<std::filesystem::path> moregamesPicture(const std::string& pk) const;

    // Where a request's file would be, its key checked but the file not looked at: for serving,
    // which finds out with the one stat it needs anyway.
    std::filesystem::path listPath(const char* name) const { return m_root / name; }
    std::optional<std::filesystem::path> episodePath(const std::string& pk, EpisodeFile which) const;
    std::optional<std::filesystem::path> moregamesPicturePath(const std::string& pk) const;

    // The keys named by the lists, as text, in list order, without duplicates or unsafe keys.
    std::vector<std::string> episodeKeys() const;
    std::vector<std::string> moregamesKeys() const;

private:
    std::optional<std::string> readText(const std::string& name) const;
    std::optional<std::filesystem::path> regularFile(const std::filesystem::path& path) const;

    std::filesystem::path m_root;
    std::unique_ptr<CatalogueAnswer> m_catalogue;
};

std::optional<std::string> readWholeFile(const std::filesystem::path& path);

} // namespace lumetta::server
