// The start-up sweep of download temporaries that a killed run left behind. The HTTP client
// writes a download into "NAME.part-XXXXXX" (six random characters) beside its target and
// renames it when the answer is whole, so such a file found at start belongs to no transfer and
// can never be resumed. The download queue's resumable "EPISODEFILE.part" has no random tail
// and is kept: it is removed with its episode.
//
//   removeStaleTemporaries(files.directory(platform::BaseDir::Documents), console);
#pragma once

#include <string>
#include <string_view>

#include "platform/Console.h"

namespace lumetta {

// True for "NAME.part-XXXXXX" with a non-empty NAME and six letters or digits.
bool isStaleTemporaryName(std::string_view name);

// Removes the stale temporaries directly in `dir` and says in one console line how many went
// (nothing when there were none). Returns that number.
int removeStaleTemporaries(const std::string& dir, platform::Console& console);

} // namespace lumetta
