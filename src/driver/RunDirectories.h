// The documents and resources directories of a run, settled once at start before anything is
// written: both made absolute (so no later lookup depends on how a path was given), the
// resources checked for the files the app cannot start without, and the documents directory
// made and checked for being a folder the app can write into.
//
//   if (auto error = settleDirectories(options); !error.empty()) { std::cerr << error; return 2; }
#pragma once

#include <string>

#include "driver/CommandLine.h"

namespace lumetta::driver {

// Fills in the defaults of --data and --resources, makes them absolute and checks them. Empty
// when the run can go on; otherwise why not, for standard error (the program then exits 2).
std::string settleDirectories(Options& options, const std::string& defaultResources);

} // namespace lumetta::driver
