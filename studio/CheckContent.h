// `lumetta-studio check`: every catalogue item judged as the app and its devices will meet it.
//
// For each item: an id the app keeps, texts it takes, a device class the catalogue serves, a pk
// the server serves and no other item has; the three files present; the stated size_bytes and
// sha256 those of the video; pictures at their class's sizes and within the app's bounds; the
// video H.264 (and AAC) in MP4 with its index first, with a readable duration and an opening that
// decodes. The report says each item's problems; --json prints them for the studio's console:
//
//   {"ok": false, "items": [{"id": "ep7", "language": "ru", "device": "iPad", "pk": 107,
//     "title": "...", "size_bytes": 43722, "problems": ["sha256 does not match the video"]}]}
//
// ("size_bytes" is the video file's own size, null without one; a field missing from the item is null.)
#pragma once

#include "StudioCommandLine.h"
#include "StudioOutput.h"

namespace lumetta::studio {

int checkContent(const Command& command, StudioOutput& output);

} // namespace lumetta::studio
