// The whole app on one profile at its home screen, with the seeded library, and the ways into
// the catalogue and an episode's card that a user takes (the dispatcher's rows), plus lookups
// on the screen shown.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "HomeFixture.h"
#include "screens/PageInfo.h"
#include "screens/PageStore.h"

namespace lumetta::testing {

inline const ProfileCase kPhones[] = {kProfiles[1], kProfiles[2]};

class LibraryScreens : public HomeScreen {
public:
    explicit LibraryScreens(const ProfileCase& profile) : HomeScreen(profile) { virus().stop(); }

    std::vector<EpisodeRecord>& library() { return *ctx().mediaStash; }
    EpisodeRecord& episode(int position) { return library().at(static_cast<std::size_t>(position - 1)); }
    const std::string& id(int position) { return episode(position).id; }

    // The catalogue as the home screen's cabinet opens it, with its strips filled.
    void openStore() {
        ctx().dispatcher->startStorePage();
        app.advance(PageStore::kFillDelayMs);
    }
    // The card as a tap on the episode's tile opens it.
    void openCard(const std::string& episodeId) { ctx().dispatcher->rebuild(episodeId); }

    PageStore& store() { return *ctx().pageStore; }
    PageInfo& card() { return *ctx().pageInfo; }
    platform::DisplayObjectPtr onScreen(const std::string& name) { return Screen::getObject(ctx().rootGroup, name); }
    const ElementDescriptor& infoEntry(const std::string& key) { return *ctx().elements.info_page.find(key); }

    // The names of the screen group's children, bottom first.
    std::vector<std::string> stacking(const platform::GroupPtr& group) {
        std::vector<std::string> names;
        for (const auto& child : group->children()) names.push_back(child->name());
        return names;
    }

    void removeStoredFile(const std::string& name) {
        std::filesystem::remove(std::filesystem::path(app.documentsDir()) / name);
    }

    void queue(const std::vector<std::string>& ids) {
        for (const auto& i : ids) ctx().list.push_back({.id = i, .link = "http://x/" + i, .file = i + ".mp4"});
    }
};

} // namespace lumetta::testing
