// The studio's commands are run as an argument vector: what the console passes arrives as it
// is, a program that runs too long or says too much is stopped.
#include <chrono>

#include <gtest/gtest.h>

#include "RunProgram.h"

using namespace lumetta::server::admin;
using namespace std::chrono_literals;

// The cases hand runProgram an argument vector with a set of limits and read the record it
// returns: whether the program started, whether it ended by itself, its status and its two output
// streams. They run ordinary Unix commands, so the machine must have them.
TEST(RunProgram, ArgumentsArriveAsGivenWithNoShellBetween)
{
    // printf repeats its format until the arguments run out, so five arguments give five pieces,
    // each closed by a bar. A shell would have expanded the star and run the substitution.
    auto run = runProgram({"printf", "%s|", "two words", "$(touch /tmp/never)", ";id", "'quoted'", "*"}, {});
    ASSERT_TRUE(run.started) << run.problem;
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "two words|$(touch /tmp/never)|;id|'quoted'|*|");
}

TEST(RunProgram, ReportsTheExitStatusAndWhatWentToStderr)
{
    auto run = runProgram({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, {});
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.output, "out\n");
    EXPECT_EQ(run.errors, "err\n");
}

TEST(RunProgram, AProgramThatIsNotThereDoesNotStart)
{
    auto run = runProgram({"/nonexistent/lumetta-studio", "check"}, {});
    EXPECT_FALSE(run.started);
    EXPECT_NE(run.problem.find("/nonexistent/lumetta-studio"), std::string::npos);
}

TEST(RunProgram, TooLongOrTooMuchIsStopped)
{
    const auto started = std::chrono::steady_clock::now();
    auto slow = runProgram({"/bin/sleep", "30"}, {.timeout = 200ms});
    EXPECT_TRUE(slow.timedOut);
    EXPECT_FALSE(slow.exited);
    // Well under the 30 seconds sleep asks for, with room for a slow machine above the 200 ms
    // limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);

    auto chatty = runProgram({"/usr/bin/yes"}, {.timeout = 10s, .maxOutput = 1000});
    EXPECT_TRUE(chatty.tooMuchOutput);
    EXPECT_FALSE(chatty.exited);
    EXPECT_EQ(chatty.output.size(), 1000u);
}
