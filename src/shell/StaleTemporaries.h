// The start-up sweep of the temporaries that a killed run left beside the files it was
// downloading into the documents directory. Only the app's own are taken, each named after a
// file the app downloads:
//   - "TARGET.part-XXXXXX" (six letters or digits): the HTTP client's, renamed over TARGET when an
//     answer is whole, so one found at start belongs to no transfer and can never be resumed;
//   - "PICTURE.download": a catalogue picture still waiting for its check (PICTURE is an
//     episode's thumbnail or screenshot name);
//   - "moregames.N.png.part": a More games picture waiting for its check.
// TARGET is an episode's file or one of those two. The download queue's resumable
// "EPISODEFILE.part" is kept (it goes with its episode), and so is every file of another name,
// such as "notes.part-abcdef".
//
//   removeStaleTemporaries(files.directory(platform::BaseDir::Documents), "ru", console);
#pragma once

#include <string>
#include <string_view>

#include "platform/Console.h"

namespace lumetta {

bool isStaleTemporaryName(std::string_view name, std::string_view language);

// Removes the stale temporaries directly in `dir` and says in one console line how many went
// (nothing when there were none). Returns that number.
int removeStaleTemporaries(const std::string& dir, std::string_view language, platform::Console& console);

} // namespace lumetta
