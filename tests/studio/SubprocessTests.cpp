// The studio's programs are run from an argument vector, read as they go, and stopped when stuck.
#include <chrono>

#include <gtest/gtest.h>

#include "Subprocess.h"

using namespace lumetta::studio;

TEST(Subprocess, ArgumentsReachTheProgramAsTheyAreWithNoShellBetween)
{
    // printf repeats its format for each remaining argument, so the bars show where each one
    // ended. A shell would have split the line at the semicolon and expanded $HOME.
    auto run = runProgram({"printf", "%s|", "a b", "; echo no", "$HOME"});
    ASSERT_TRUE(run.succeeded()) << run.failure("printf");
    EXPECT_EQ(run.out, "a b|; echo no|$HOME|");
    // A program that can't be started is reported in the result, apart from one that ran and
    // failed.
    auto missing = runProgram({"/nonexistent/ffmpeg", "-version"});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.failure("ffmpeg").find("could not be started"), std::string::npos);
}

TEST(Subprocess, LinesComeAsTheyAreWrittenAndAProgramThatFallsSilentIsStopped)
{
    std::vector<std::string> lines;
    const auto start = std::chrono::steady_clock::now();
    // Only standard output reaches onLine; "two" goes to standard error and ends up in errTail.
    // After "three" the program is silent for longer than the one second allowed.
    auto run = runProgram({"sh", "-c", "echo one; echo two >&2; echo three; sleep 30"},
                          {.onLine = [&](const std::string& line) { lines.push_back(line); }, .silenceSeconds = 1});
    // Well under the 30-second sleep, so passing means the program was stopped, not waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(run.timedOut);
    EXPECT_FALSE(run.succeeded());
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(run.errTail, "two\n");

    // 5000 bytes exceed the 4096 allowed, which fails the run.
    auto chatty = runProgram({"sh", "-c", "head -c 5000 /dev/zero"}, {.maxOut = 4096});
    EXPECT_TRUE(chatty.outTooLarge);
    EXPECT_FALSE(chatty.succeeded());
}
