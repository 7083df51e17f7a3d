// lumetta-networks: the local stand-in for Facebook and VK (see NetworksStandIn.h).
//
//   lumetta-networks --port 8081 [--bind 127.0.0.1] [--refuse-vk] [--refuse-facebook]
//                    [--token-lifetime SECONDS]
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "NetworksStandIn.h"
#include "StandInServer.h"

namespace {

// The type that a signal handler may write; volatile makes the waiting loop read it afresh.
volatile std::sig_atomic_t g_stop = 0;

// Sets the flag and no more, because shutting down the daemon is not allowed inside a signal
// handler. main does that once its loop ends.
void stop(int) { g_stop = 1; }

const char* const kUsage =
    "usage: lumetta-networks [--bind ADDR] [--port N] [--refuse-vk] [--refuse-facebook]\n"
    "                        [--token-lifetime SECONDS]\n"
    "A local stand-in for the social networks: VK's authorize page, redirect page and wall.post,\n"
    "and Facebook's login, me/feed and logout. --port 0 picks a free port and prints it.\n";

// Accepts plain digits, so a sign or blank fails, and leaves *out untouched on failure.
bool parseNumber(const std::string& text, int low, int high, int* out) {
    // Nine digits are at most 999999999, which fits an int, so atoi cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    const int value = std::atoi(text.c_str());
    if (value < low || value > high) return false;
    *out = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    lumetta::networks::StandInOptions options;
    std::string bind = "127.0.0.1";
    int port = 8081;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& a = args[i];
        // An option that lacks its value matches no branch below and ends as an unknown argument:
        // a final "--port" exits with 2.
        const bool hasValue = i + 1 < args.size();
        if (a == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--bind" && hasValue) {
            bind = args[++i];
        } else if (a == "--port" && hasValue) {
            if (!parseNumber(args[++i], 0, 65535, &port)) {
                std::cerr << "lumetta-networks: bad port\n" << kUsage;
                return 2;
            }
        } else if (a == "--token-lifetime" && hasValue) {
            if (!parseNumber(args[++i], 0, 100000000, &options.tokenLifetimeSeconds)) {
                std::cerr << "lumetta-networks: bad token lifetime\n" << kUsage;
                return 2;
            }
        } else if (a == "--refuse-vk") {
            options.refuseVk = true;
        } else if (a == "--refuse-facebook") {
            options.refuseFacebook = true;
        } else {
            std::cerr << "lumetta-networks: unknown argument " << a << "\n" << kUsage;
            return 2;
        }
    }

    // Declared before the server, which keeps a reference to it, and so destroyed after it.
    lumetta::networks::NetworksStandIn standIn(options);
    lumetta::networks::StandInServer server(standIn);
    // Installed before the server starts, so that a signal during startup sets the flag and the
    // loop below is skipped.
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    const auto listening = server.start(bind, port);
    if (!listening) {
        std::cerr << "lumetta-networks: cannot listen on " << bind << ":" << port << "\n";
        return 1;
    }
    // Prints the port actually bound, which differs from the option for --port 0. std::endl
    // flushes, so a program reading through a pipe sees it at once.
    std::cout << "lumetta-networks listening on http://" << bind << ":" << *listening << std::endl;
    while (!g_stop) ::pause();
    server.stop();
    return 0;
}
