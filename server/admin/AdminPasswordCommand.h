// `lumetta-server admin-password`: asks for the console password and stores its hash.
//
//   return runAdminPasswordCommand(settings.adminPasswordFile, STDIN_FILENO, std::cerr);
//
// On a terminal the password is typed twice without echo; otherwise the first line of the input
// is taken (`printf '%s\n' "$PW" | lumetta-server admin-password`). It never comes from the
// command line, where ps and the shell's history would show it.
#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace lumetta::server::admin {

// The exit status: 0 once the hash is written, 1 otherwise, with the reason on `messages`.
int runAdminPasswordCommand(const std::string& passwordFile, int input, std::ostream& messages);

// One line from a descriptor that is not a terminal, without its line end; none past the
// password's bound or at once at the end of the input.
std::optional<std::string> readPasswordLine(int input);

} // namespace lumetta::server::admin
