// The catalogue, read under the content directory's lock, once every run of a studio that died
// has been undone or finished: what a command that changes the catalogue starts from.
//
//   auto locked = lockCatalogue(content, settings, output, &failure);
//   if (!locked) return say(output, failure.status, failure.why);
#pragma once

#include <optional>
#include <string>

#include "Catalogue.h"
#include "ContentDir.h"
#include "FileOps.h"
#include "StudioOutput.h"
#include "StudioSettings.h"

namespace lumetta::studio {

struct LockedCatalogue {
    FileLock lock;
    Json items;
};

struct Failure {
    int status = kExitFailed;
    std::string why;
};

// Waits for another studio at work on the directory (saying so, unless quiet).
std::optional<LockedCatalogue> lockCatalogue(const ContentDir& content, const StudioSettings& settings, StudioOutput& output,
                                             Failure* failure);

} // namespace lumetta::studio
