// The catalogue after a publish: the episode's old items (if any) give way to the new ones at the
// first one's place, pks are handed out or kept, and what the app could not take (a pk another
// episode has, more items than it reads) is refused.
//
//   Plan plan;
//   if (auto problem = planCatalogue(command, content, catalogue, staged, plan)) refuse(*problem);
//   commit(content, run, plan.change, log, &why);
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "ContentDir.h"
#include "EpisodeFiles.h"
#include "Transaction.h"

namespace lumetta::studio {

struct Plan {
    Change change;
    std::vector<std::string> replaced;   // the pks the episode had before
};

// Gives each staged rendition its pk. With no staged renditions, only what would be refused is looked at.
std::optional<Problem> planCatalogue(const Command& command, const ContentDir& content, const Json& catalogue,
                                     std::vector<Staged>& staged, Plan& out);

} // namespace lumetta::studio
