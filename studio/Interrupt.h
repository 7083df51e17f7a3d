// Ctrl-C, SIGTERM and SIGHUP while the studio works: the work stops at the next safe point, what
// it wrote is cleaned, and the content directory stays as it was.
#pragma once

namespace lumetta::studio {

void watchForInterrupts();
bool interrupted();

// A named point of a run where the kill test stops the studio dead (SIGKILL, as a power cut or
// `kill -9` would): when LUMETTA_STUDIO_KILL_AT names it.
void killPoint(const char* name);

} // namespace lumetta::studio
