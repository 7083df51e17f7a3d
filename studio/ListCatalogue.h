// `lumetta-studio list`: the catalogue as a table, one item a row:
//
//   id              language  device  pk   duration  size     title
//   laboratory_day  ru        iPad    1    4.0 s     0.05 MB  День в лаборатории
#pragma once

#include "StudioCommandLine.h"
#include "StudioOutput.h"

namespace lumetta::studio {

int listCatalogue(const Command& command, StudioOutput& output);

// Columns padded to their widest cell, counted in characters; the last is not padded.
std::string tableText(const std::vector<std::vector<std::string>>& rows);

} // namespace lumetta::studio
