// The command line: which values each flag takes, and the reason given for one it refuses.
#include <gtest/gtest.h>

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

} // namespace
