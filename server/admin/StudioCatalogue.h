// The catalogue page's data: what the studio's check command says of every item, or, when the
// studio cannot be run, what the content directory's catalogue lists (without checks); and
// unpublishing an item through the studio.
//
//   StudioCatalogue studio({.program = settings.studio, .contentDir = settings.contentDir});
//   auto view = studio.catalogue();        // `lumetta-studio check --content DIR --json`
//   auto done = studio.unpublish("lost_lamp", "ru");   // `lumetta-studio unpublish --content DIR --id .. --language ..`
//
// The check's answer: {"ok": bool, "items": [{"id", "language", "device", "pk", "title",
// "size_bytes", "problems": [text, ...]}]}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "RunProgram.h"

namespace lumetta::server::admin {

struct CatalogueItem {
    std::string id;
    std::string language;
    std::string device;
    std::string pk;
    std::string title;
    std::optional<int64_t> sizeBytes;
    std::optional<std::vector<std::string>> problems;   // none: not checked
};

struct CatalogueView {
    bool checked = false;        // the studio's check ran and answered
    bool ok = false;             // ... and found nothing wrong
    std::string note;            // why it was not checked, or what was left out
    std::vector<CatalogueItem> items;
};

struct UnpublishResult {
    bool done = false;
    int status = 400;            // the HTTP status the console answers with
    std::string message;
};

// Bounds on what the check may answer: items, and bytes of each text in them.
constexpr size_t kMaxCatalogueItems = 10'000;
constexpr size_t kMaxCatalogueText = 2'000;
constexpr size_t kMaxProblemsPerItem = 100;

// None with the reason when the text is not the check's answer; items with a field out of
// shape or bound are left out and counted in the view's note.
std::optional<CatalogueView> parseCheckAnswer(const std::string& text, std::string* problem);
// The items of the content directory's catalogue.json, without checks.
CatalogueView listedCatalogue(const std::string& contentDir);

// An episode id as the console lets it reach a command: a content key that starts with a
// letter, a digit or "_", so it cannot be read as an option.
bool isPublishedId(const std::string& id);
bool isLanguageCode(const std::string& code);

nlohmann::json catalogueJson(const CatalogueView& view);

class StudioCatalogue {
public:
    struct Options {
        std::string program;
        std::string contentDir;
        RunLimits limits;
    };

    explicit StudioCatalogue(Options options)
        : m_options(std::move(options))
    {
    }

    CatalogueView catalogue() const;
    // Only an (id, language) the content's catalogue lists reaches the studio.
    UnpublishResult unpublish(const std::string& id, const std::string& language) const;

private:
    Options m_options;
};

} // namespace lumetta::server::admin
