// The app in a desktop window.
//
//   if (auto code = runDesktop(options, settings)) return *code;   // none: no display here
#pragma once

#include <optional>

#include "driver/CommandLine.h"
#include "shell/Settings.h"

namespace lumetta::driver {

// The exit code once the window closes; none when no window could be opened.
std::optional<int> runDesktop(const Options& options, const Settings& settings);

} // namespace lumetta::driver
