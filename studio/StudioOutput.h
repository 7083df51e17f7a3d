// Where a command speaks: the report on standard output, problems and progress on standard error.
#pragma once

#include <ostream>
#include <string>

#include "Progress.h"

namespace lumetta::studio {

struct StudioOutput {
    std::ostream& out;
    std::ostream& err;
    Progress::Style progress = Progress::Style::Lines;
};

// Exit statuses of every command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;
constexpr int kExitRefused = 2;
constexpr int kExitInterrupted = 130;

// The one shape of a problem line: "lumetta-studio: WHY".
inline int say(StudioOutput& output, int status, const std::string& why)
{
    output.err << "lumetta-studio: " << why << "\n";
    return status;
}

} // namespace lumetta::studio
