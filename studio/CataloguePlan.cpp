#include "CataloguePlan.h"

#include <algorithm>
#include <map>
#include <set>

namespace lumetta::studio {

namespace fs = std::filesystem;

namespace {

// The pk as the catalogue writes it: a number when it is one, else text.
Json pkValue(const std::string& pk)
{
    if (auto n = pkNumber(pk); n && std::to_string(*n) == pk)
        return *n;
    return pk;
}

// A new episode goes before the first episode whose lowest pk is above its own. Pks the studio
// hands out only grow, so that is the end; for pks given with --pk it keeps the catalogue in the
// same order whichever of several studios publishing at once comes first.
size_t placeOfNewEpisode(const Json& catalogue, const std::vector<Staged>& staged)
{
    std::optional<uint64_t> own;
    for (const auto& s : staged)
        if (auto n = pkNumber(s.pk))
            own = std::min(own.value_or(*n), *n);
    if (!own)
        return catalogue.size();
    std::map<std::string, uint64_t> lowest;   // by id and language
    auto episodeOf = [](const Json& item) { return textField(item, "id").value_or("") + '\n' + textField(item, "language").value_or(""); };
    for (const auto& item : catalogue)
        if (auto pk = pkText(item))
            if (auto n = pkNumber(*pk)) {
                auto [at, fresh] = lowest.emplace(episodeOf(item), *n);
                at->second = std::min(at->second, *n);
            }
    for (size_t i = 0; i < catalogue.size(); ++i)
        if (auto key = lowest.find(episodeOf(catalogue[i])); key != lowest.end() && key->second > *own)
            return i;
    return catalogue.size();
}

} // namespace

// The next catalogue: the episode's old items (if any) give way to the new ones at the first one's
// place; the others stay as they are.
std::optional<Problem> planCatalogue(const Command& c, const ContentDir& content, const Json& catalogue,
                                     std::vector<Staged>& staged, Plan& out)
{
    std::map<std::string, std::string> pins(c.pins.begin(), c.pins.end());
    std::set<std::string> oldPks;
    std::optional<size_t> position;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const Json& item = catalogue[i];
        if (!isEpisode(item, c.id, c.language))
            continue;
        position = position.value_or(i);
        auto pk = pkText(item);
        if (!pk)
            continue;
        oldPks.insert(*pk);
        out.replaced.push_back(*pk);
        auto device = textField(item, "device");
        // A key below the studio's own is one an app may carry built in: it stays.
        if (device && deviceClassNamed(*device) && !pins.count(*device))
            if (auto n = pkNumber(*pk); n && *n < kFirstAllocatedPk && std::to_string(*n) == *pk)
                pins[*device] = *pk;
    }
    for (const auto& [device, pk] : pins) {
        for (const auto& item : catalogue)
            if (pkText(item) == pk && !isEpisode(item, c.id, c.language))
                return refused("pk " + pk + " belongs to " + textField(item, "id").value_or("?") + " ("
                               + textField(item, "language").value_or("?") + ", " + textField(item, "device").value_or("?") + ")");
        std::error_code ec;
        if (!oldPks.count(pk) && fs::exists(content.episode(pk), ec))
            return refused(content.episode(pk).string() + " exists but no catalogue item names it; move it away or choose another pk");
    }
    uint64_t next = nextFreePk(content, catalogue);
    for (const auto& [device, pk] : pins)
        if (auto n = pkNumber(pk); n && *n >= next && *n < UINT64_MAX)
            next = *n + 1;
    for (auto& s : staged) {
        auto pin = pins.find(s.device->name);
        s.pk = pin != pins.end() ? pin->second : std::to_string(next++);
    }

    if (!position)
        position = placeOfNewEpisode(catalogue, staged);
    Json items = Json::array();
    Json fresh = Json::array();
    for (const auto& s : staged)
        fresh.push_back(Json{{"id", c.id}, {"language", c.language}, {"device", s.device->name}, {"pk", pkValue(s.pk)},
                             {"title", c.title}, {"description", c.description}, {"size_bytes", s.bytes}, {"sha256", s.sha256}});
    for (size_t i = 0; i < catalogue.size(); ++i) {
        if (position == i)
            for (const auto& item : fresh)
                items.push_back(item);
        if (!isEpisode(catalogue[i], c.id, c.language))
            items.push_back(catalogue[i]);
    }
    if (position == catalogue.size())
        for (const auto& item : fresh)
            items.push_back(item);
    if (items.size() > c.settings.maxItems)
        return refused("the catalogue would hold " + std::to_string(items.size()) + " items; the app takes the first "
                       + std::to_string(c.settings.maxItems) + " (--max-items)");

    std::set<std::string> named;
    for (const auto& item : items)
        if (auto pk = pkText(item))
            named.insert(*pk);
    for (const auto& pk : oldPks)
        if (!named.count(pk) && isServableKey(pk))
            out.change.retired.push_back(pk);
    for (const auto& s : staged)
        out.change.placements.push_back({s.pk, s.folder});
    out.change.catalogue = std::move(items);
    out.change.nextPk = next;
    return std::nullopt;
}

} // namespace lumetta::studio
