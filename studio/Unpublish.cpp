/*
 * Builds the next catalogue without the items that match the id and language, and hands it to
 * commit together with the pks whose folders can go. The run is started before the catalogue is
 * locked, and a return before commit succeeds leaves the content as it was, with the run's
 * destructor removing its folder.
 */
#include "Unpublish.h"

#include <set>

#include "Catalogue.h"
#include "CatalogueLock.h"
#include "ContentDir.h"
#include "Transaction.h"

namespace lumetta::studio {

namespace fs = std::filesystem;

int unpublishEpisode(const Command& c, StudioOutput& output)
{
    ContentDir content(c.content);
    std::error_code ec;
    if (!fs::is_directory(content.root(), ec))
        return say(output, kExitFailed, "no content directory at " + content.root().string());
    std::string why;
    auto run = Run::start(content, &why);
    if (!run)
        return say(output, kExitFailed, why);
    Failure failure;
    auto locked = lockCatalogue(content, c.settings, output, &failure);
    if (!locked)
        return say(output, failure.status, failure.why);
    // A reference into locked, which therefore has to stay in scope until commit is done.
    const Json& catalogue = locked->items;

    Change change;
    // Set to an array at once, so that removing the last item writes [] and not null.
    change.catalogue = Json::array();
    std::vector<std::string> removed;
    std::set<std::string> named;
    for (const auto& item : catalogue) {
        if (isEpisode(item, c.id, c.language)) {
            removed.push_back(textField(item, "device").value_or("?") + " pk " + pkText(item).value_or("?"));
            // Only a servable key may name a folder to retire; an item with an odd pk still leaves
            // the catalogue.
            if (auto pk = pkText(item); pk && isServableKey(*pk))
                change.retired.push_back(*pk);
            continue;
        }
        change.catalogue.push_back(item);
        if (auto pk = pkText(item))
            named.insert(*pk);
    }
    if (removed.empty())
        return say(output, kExitFailed, "no episode " + c.id + " (" + c.language + ") in " + content.catalogue().string());
    // A folder that a remaining item also names must stay, so this waits until the loop has seen
    // every item.
    std::erase_if(change.retired, [&](const std::string& pk) { return named.count(pk) > 0; });
    // The removed pks stay given out: an app that still has them must never get another episode there.
    change.nextPk = nextFreePk(content, catalogue);
    // commit returns false only before the catalogue's rename, which is what makes "nothing was
    // removed" true.
    if (!commit(content, *run, change, output.err, &why))
        return say(output, kExitFailed, why + "; nothing was removed");
    output.out << "unpublished " << c.id << " (" << c.language << "):";
    for (const auto& item : removed)
        output.out << " " << item << ";";
    output.out << " catalogue: " << change.catalogue.size() << " items\n";
    return kExitDone;
}

} // namespace lumetta::studio
