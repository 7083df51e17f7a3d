// The command line: which values each flag takes, and the reason given for one it refuses.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/CommandLine.h"

namespace {

using lumetta::driver::parseCommandLine;

lumetta::driver::ParsedCommandLine parse(std::vector<std::string> args) {
    args.insert(args.begin(), "lumetta");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return parseCommandLine(static_cast<int>(argv.size()), argv.data());
}

// An address without a host, or one the client could only fail on later, is refused at once.
TEST(CommandLine, AServerOrProbeAddressNeedsASchemeAndAHost) {
    struct Case {
        const char* url;
        bool accepted;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080", true},
        {"https://cdn.example.com/base/", true},
        {"http://localhost", true},
        {"http://[::1]:8080", true},
        {"http://", false},
        {"https://", false},
        {"http:///path", false},
        {"http://:8080", false},
        {"http://host:", false},
        {"http://host:99999", false},
        {"http://host:0", false},
        {"http://host:8o", false},
        {"http://ho st", false},
        {"http://user:secret@host", false},
        {"http://[::1", false},
        {"ftp://host", false},
        {"host:8080", false},
    };
    for (const auto& c : cases) {
        for (const char* flag : {"--server", "--probe"}) {
            const auto parsed = parse({flag, c.url});
            EXPECT_EQ(parsed.options.has_value(), c.accepted) << flag << " " << c.url;
            if (!c.accepted) {
                EXPECT_NE(parsed.error.find(std::string("bad value for ") + flag), std::string::npos) << parsed.error;
            }
        }
    }
}

// A seed repeats a headless run's draws; anything but a plain whole number, or a seed for the
// desktop, whose draws nothing repeats, is refused.
TEST(CommandLine, ASeedIsAWholeNumberForAHeadlessRun) {
    struct Case {
        std::vector<std::string> args;
        std::optional<unsigned> seed;
        const char* error;
    };
    const Case cases[] = {
        {{"--headless", "--seed", "7"}, 7u, ""},
        {{"--headless", "--seed=0"}, 0u, ""},
        {{"--headless", "--seed", "999999999"}, 999999999u, ""},
        {{"--headless", "--seed", "1000000000"}, std::nullopt, "bad value for --seed"},
        {{"--headless", "--seed", "-1"}, std::nullopt, "bad value for --seed"},
        {{"--headless", "--seed", "1e3"}, std::nullopt, "bad value for --seed"},
        {{"--headless", "--seed", " 5"}, std::nullopt, "bad value for --seed"},
        {{"--seed", "7"}, std::nullopt, "--seed needs --headless"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.args);
        ASSERT_EQ(parsed.options.has_value(), c.seed.has_value()) << c.args.back() << ": " << parsed.error;
        if (c.seed) EXPECT_EQ(parsed.options->seed, c.seed);
        else EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
    }
}

} // namespace
