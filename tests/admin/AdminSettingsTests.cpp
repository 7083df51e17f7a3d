// The console's settings and subcommand on lumetta-server's command line.
#include <gtest/gtest.h>

#include "ServerSettings.h"

using namespace lumetta::server;

// With no arguments the port setting is -1, which is different from 0, a value that can be given.
// The second half gives each checked setting a value other than its default, so a parser that
// ignored an option would fail here.
TEST(AdminSettings, TheConsoleIsOffAndOnLoopbackUnlessTold)
{
    auto defaults = parseCommandLine({});
    ASSERT_EQ(defaults.action, CommandAction::Serve);
    EXPECT_EQ(defaults.settings.adminPort, -1);
    EXPECT_EQ(defaults.settings.adminBind, "127.0.0.1");
    EXPECT_EQ(defaults.settings.adminIdle, 900u);
    EXPECT_FALSE(defaults.settings.adminSecureCookie);

    // Both spellings, "--name value" and "--name=value", appear in one call, so the parser has to
    // take them mixed.
    auto told = parseCommandLine({"--admin-port", "0", "--admin-bind", "0.0.0.0", "--admin-idle=60",
                                  "--admin-secure-cookie", "true", "--push-relay", "https://relay.example/push"});
    ASSERT_EQ(told.action, CommandAction::Serve) << told.message;
    EXPECT_EQ(told.settings.adminPort, 0);
    EXPECT_EQ(told.settings.adminBind, "0.0.0.0");
    EXPECT_EQ(told.settings.adminIdle, 60u);
    EXPECT_TRUE(told.settings.adminSecureCookie);
    EXPECT_EQ(told.settings.pushRelay, "https://relay.example/push");
}

TEST(AdminSettings, BadValuesAreRefusedWithTheirName)
{
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Arguments are spelled with dashes, messages with underscores. 70000 is above 65535, the
    // highest TCP port, and -1 is refused when typed although it is the default.
    const Case cases[] = {
        {{"--admin-port", "70000"}, "bad admin_port"},
        {{"--admin-port", "-1"}, "bad admin_port"},
        {{"--admin-idle", "0"}, "bad admin_idle"},
        {{"--admin-secure-cookie", "yes"}, "bad admin_secure_cookie"},
        {{"--push-max-bytes", "100000"}, "bad push_max_bytes"},
        {{"--admin-password-file", ""}, "empty value for admin_password_file"},
    };
    for (const auto& c : cases) {
        auto parsed = parseCommandLine(c.args);
        EXPECT_EQ(parsed.action, CommandAction::Error) << c.args[0];
        EXPECT_NE(parsed.message.find(c.message), std::string::npos) << parsed.message;
    }
}

TEST(AdminSettings, AdminPasswordTakesTheFileSettingButNoPassword)
{
    auto parsed = parseCommandLine({"admin-password", "--admin-password-file", "/srv/lumetta/console.password"});
    ASSERT_EQ(parsed.action, CommandAction::AdminPassword) << parsed.message;
    EXPECT_EQ(parsed.settings.adminPasswordFile, "/srv/lumetta/console.password");
    // A password given as an argument is an error; arguments can be read in process lists and stay
    // in shell histories.
    EXPECT_EQ(parseCommandLine({"admin-password", "hunter2hunter2"}).action, CommandAction::Error);
}
