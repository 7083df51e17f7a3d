// `lumetta-studio publish`: one film in, every device class's video and pictures out, and the
// catalogue changed in one step (Transaction.h).
//
// On a replace (the same id and language again) the episode gets fresh pks, so the catalogue
// switches to wholly new files at once and no cache holds old bytes under a new digest; the
// app only takes the new pk into its record at its next update, and keeps its pictures and any
// video it has. Pks below 101 (keys built into the app, given with --pk) are kept instead: their
// folder is swapped for the new one just after the catalogue.
#pragma once

#include "StudioCommandLine.h"
#include "StudioOutput.h"

namespace lumetta::studio {

int publishEpisode(const Command& command, StudioOutput& output);

} // namespace lumetta::studio
