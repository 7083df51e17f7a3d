// Runs a program from an argument vector (never through a shell), with its output read as it
// comes. The child dies with the studio (a killed studio leaves no ffmpeg writing on), and is
// killed when the studio is interrupted or its time is up.
//
//   auto run = runProgram({"ffprobe", "-v", "error", "file:/tmp/a.mp4"}, {.timeoutSeconds = 60});
//   if (run.succeeded()) parse(run.out);
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumetta::studio {

struct RunOptions {
    // Standard output line by line as it comes; when set, `out` stays empty.
    std::function<void(const std::string&)> onLine;
    // More standard output than this (with onLine: a longer line) kills the program.
    uint64_t maxOut = 16 * 1024 * 1024;
    // 0: no limit.
    uint64_t timeoutSeconds = 0;
    // Killed after this long without a byte on standard output (0: never); for a program that
    // reports as it goes, so a long run is not cut but a stuck one is.
    uint64_t silenceSeconds = 0;
    // Standard input from this file (else /dev/null).
    std::optional<std::filesystem::path> input;
};

struct RunResult {
    bool started = false;
    bool timedOut = false;      // by timeoutSeconds or silenceSeconds
    bool interrupted = false;
    bool outTooLarge = false;
    int exitCode = -1;          // -1 when it did not exit on its own
    int signal = 0;             // the signal that ended it, if one did
    std::string out;
    std::string errTail;        // the last few KiB of standard error

    bool succeeded() const { return started && exitCode == 0 && !timedOut && !interrupted && !outTooLarge; }
    // One line for a message: why it failed, with the end of what it said.
    std::string failure(const std::string& program) const;
};

RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options = {});

} // namespace lumetta::studio
