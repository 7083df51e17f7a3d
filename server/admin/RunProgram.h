// Runs a program with an argument vector (posix_spawn, never a shell), its output read up to
// a bound and its time limited: what the console does with the studio's commands.
//
//   auto run = runProgram({"lumetta-studio", "check", "--content", dir, "--json"},
//                         {.timeout = std::chrono::seconds(60), .maxOutput = 4 << 20});
//   if (run.exited && run.status == 0) parse(run.output);
//
// A program without a slash is looked up on PATH. Its stdin is /dev/null and it inherits no
// descriptor of the server but its two output pipes.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace lumetta::server::admin {

struct RunLimits {
    std::chrono::milliseconds timeout{60'000};
    size_t maxOutput = 4 * 1024 * 1024;   // stdout; stderr keeps its first 64 KiB
};

struct RunResult {
    bool started = false;     // false: the program could not be run (`problem` says why)
    bool exited = false;      // ended by itself (not killed for its time or its output)
    int status = -1;          // its exit status when it exited
    bool timedOut = false;
    bool tooMuchOutput = false;
    std::string output;
    std::string errors;
    std::string problem;
};

RunResult runProgram(const std::vector<std::string>& argv, const RunLimits& limits);

} // namespace lumetta::server::admin
