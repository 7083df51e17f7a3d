/*
 * Checks that a printed line reaches observers, an optional stored history and an optional echo to
 * standard output, each without depending on the others.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Console.h"

TEST(Console, KeepsLinesAndTellsObserversAndEchoes) {
    platform::Console console;
    console.setKeepLines(true);
    std::vector<std::string> observed;
    console.addObserver([&](const std::string& line) { observed.push_back(line); });
    ::testing::internal::CaptureStdout();
    console.print("Start app");
    // Echo goes off while capture is still running, so the captured text shows "quiet" stayed off
    // stdout.
    console.setEcho(false);
    console.print("quiet");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Start app\n");
    EXPECT_EQ(console.lines(), (std::vector<std::string>{"Start app", "quiet"}));
    EXPECT_EQ(observed, console.lines());
}

TEST(Console, DropsLinesUnlessAskedToKeepThem) {
    platform::Console console;
    console.setEcho(false);
    console.print("x");
    EXPECT_TRUE(console.lines().empty());
}
