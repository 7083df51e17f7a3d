// `lumetta-studio unpublish`: the episode's items of every device class leave the catalogue in
// one step, then their folders go. Any id can be removed, even one the app would refuse.
#pragma once

#include "StudioCommandLine.h"
#include "StudioOutput.h"

namespace lumetta::studio {

int unpublishEpisode(const Command& command, StudioOutput& output);

} // namespace lumetta::studio
