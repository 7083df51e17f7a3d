/*
 * Turns termination signals into a flag that the work polls, and can kill the process at a named
 * point.
 */
#include "Interrupt.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace lumetta::studio {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

void onSignal(int) { g_interrupted = 1; }

} // namespace

void watchForInterrupts()
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART is set, so a blocking call a signal breaks into can fail with EINTR instead of
    // resuming.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

bool interrupted() { return g_interrupted != 0; }

void killPoint(const char* name)
{
    const char* wanted = std::getenv("LUMETTA_STUDIO_KILL_AT");
    if (wanted && std::strcmp(wanted, name) == 0)
        std::raise(SIGKILL);
}

} // namespace lumetta::studio
