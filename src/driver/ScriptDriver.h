// Runs a driver script against a headless session: one command a line, "#" starts a comment.
// A command that cannot be carried out prints "@ error ..." and the run goes on; the result is
// then false (the program exits 1).
//
//   std::ifstream script("demo.txt");
//   bool ok = runScript(session, script, std::cout);
#pragma once

#include <iosfwd>
#include <string>

#include "driver/HeadlessSession.h"

namespace lumetta::driver {

// True when every command was carried out.
bool runScript(HeadlessSession& session, std::istream& script, std::ostream& out);

// One command; false (after printing "@ error ...") when it could not be carried out.
// Sets `quit` on "quit".
bool runCommand(HeadlessSession& session, const std::string& line, std::ostream& out, bool& quit);

} // namespace lumetta::driver
