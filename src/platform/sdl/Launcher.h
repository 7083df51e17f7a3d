// Hands an address to the desktop (xdg-open) without a shell, so an address can never be read
// as a command, and without waiting: the child is detached and reaped at once.
//
//   if (!openWithSystem("https://example.org/page")) console.print("[desktop] ...");
#pragma once

#include <string>
#include <vector>

namespace platform::sdl {

// Starts argv[0] (looked up in PATH) with the arguments; true when the program could be started.
bool launchDetached(const std::vector<std::string>& argv);

inline bool openWithSystem(const std::string& address) { return launchDetached({"xdg-open", address}); }

} // namespace platform::sdl
