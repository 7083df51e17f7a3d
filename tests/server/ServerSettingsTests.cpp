/*
 * Checks how an argument list and an optional JSON config file become one set of server settings,
 * an export request or an error. The config cases write a small file to the temp directory, name
 * it through --config and look only at what parseCommandLine returns. One case instead runs the
 * built server through the shell, which covers the exit codes and printed text that the parser's
 * result cannot show. The tests share no state: each temp file name has its own stem plus the
 * process id, so parallel runs do not overwrite one another.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "ServerSettings.h"

using namespace lumetta::server;
namespace fs = std::filesystem;

TEST(ServerSettings, DefaultsBindLoopbackOnPort8080)
{
    auto parsed = parseCommandLine({});
    ASSERT_EQ(parsed.action, CommandAction::Serve);
    EXPECT_EQ(parsed.settings.bind, "127.0.0.1");
    EXPECT_EQ(parsed.settings.port, 8080);
    EXPECT_EQ(parsed.settings.rate, 0u);
    EXPECT_EQ(parsed.settings.admobUnit.size(), 15u);
    // npos means no character fell outside the set, so the default unit must be 15 lowercase hex
    // digits; an uppercase digit would fail.
    EXPECT_EQ(parsed.settings.admobUnit.find_first_not_of("0123456789abcdef"), std::string::npos);
}

TEST(ServerSettings, FlagsWinOverTheConfigFileWhateverTheirOrder)
{
    fs::path config = fs::temp_directory_path() / ("lumetta-settings-" + std::to_string(::getpid()) + ".json");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the parser opens it. A named stream could leave the text still in its buffer.
    std::ofstream(config) << R"({"port": 9001, "rate": 5000, "content": "from-file", "app_key": "filekey"})";
    // --port stands before --config on purpose: a parser that simply applied arguments from left
    // to right would let the file's 9001 replace 9002.
    auto parsed = parseCommandLine({"--port", "9002", "--config", config.string(), "--db=x.db"});
    // Removed before the assertion, because a failing ASSERT returns from the test at once and
    // would leave the file behind.
    fs::remove(config);
    ASSERT_EQ(parsed.action, CommandAction::Serve) << parsed.message;
    EXPECT_EQ(parsed.settings.port, 9002);
    EXPECT_EQ(parsed.settings.rate, 5000u);
    EXPECT_EQ(parsed.settings.contentDir, "from-file");
    EXPECT_EQ(parsed.settings.appKey, "filekey");
    EXPECT_EQ(parsed.settings.dbPath, "x.db");
}

TEST(ServerSettings, ConnectionLimitsComeFromFlagsOrTheConfigFile)
{
    fs::path config = fs::temp_directory_path() / ("lumetta-limits-" + std::to_string(::getpid()) + ".json");
    std::ofstream(config) << R"({"per_address": 5, "idle_timeout": 7, "threads": 2, "max_headers": 20, "cache_mb": 0})";
    // Flags are given both as two arguments and joined with "=", and none repeats a key from the
    // file, so each expected value can have come from one source only.
    auto parsed = parseCommandLine({"--config", config.string(), "--max-connections", "100", "--request-deadline=9",
                                    "--threads", "3", "--max-target", "2048", "--max-header-bytes=4096"});
    fs::remove(config);
    ASSERT_EQ(parsed.action, CommandAction::Serve) << parsed.message;
    EXPECT_EQ(parsed.settings.maxConnections, 100u);
    EXPECT_EQ(parsed.settings.perAddress, 5u);
    EXPECT_EQ(parsed.settings.idleTimeout, 7u);
    EXPECT_EQ(parsed.settings.requestDeadline, 9u);
    EXPECT_EQ(parsed.settings.threads, 3u);
    EXPECT_EQ(parsed.settings.maxTarget, 2048u);
    EXPECT_EQ(parsed.settings.maxHeaderBytes, 4096u);
    EXPECT_EQ(parsed.settings.maxHeaders, 20u);
    EXPECT_EQ(parsed.settings.cacheMb, 0u) << "0 turns the cache off";
}

TEST(ServerSettings, ExportTakesItsDirectoryAndTheUsualFlags)
{
    auto parsed = parseCommandLine({"export", "out", "--content", "c"});
    ASSERT_EQ(parsed.action, CommandAction::Export);
    EXPECT_EQ(parsed.exportDir, "out");
    EXPECT_EQ(parsed.settings.contentDir, "c");
}

TEST(ServerSettings, BadInputIsAnErrorWithAMessage)
{
    struct Case {
        std::vector<std::string> args;
    };
    // Each row is a separate command line that must fail by itself: 70000 is above the highest TCP
    // port, 65535, and "80x" starts with a valid number, so a parser that stops at the first
    // non-digit would wrongly accept it. Keep rows non-empty, since the failure output reads
    // args[0].
    const Case cases[] = {
        {{"--nope"}},
        {{"--port"}},
        {{"--port", "70000"}},
        {{"--port", "80x"}},
        {{"--rate", "-1"}},
        {{"--config", "/nonexistent/lumetta.json"}},
        {{"export"}},
        {{"serve-please"}},
        {{"--per-address", "0"}},
        {{"--threads", "65"}},
        {{"--idle-timeout", "soon"}},
        {{"--request-deadline", "-3"}},
        {{"--max-connections", ""}},
        {{"--max-target", "10"}},
        {{"--max-header-bytes", "0"}},
        {{"--cache-mb", "-1"}},
    };
    for (const auto& c : cases) {
        auto parsed = parseCommandLine(c.args);
        EXPECT_EQ(parsed.action, CommandAction::Error) << c.args[0];
        EXPECT_FALSE(parsed.message.empty());
    }
}

TEST(ServerSettings, ConfigFileWithWrongTypesIsRefused)
{
    fs::path config = fs::temp_directory_path() / ("lumetta-bad-" + std::to_string(::getpid()) + ".json");
    for (const char* text : {R"({"port": "eighty"})", R"({"rate": -5})", R"({"colour": "red"})", "[1, 2]", "{"}) {
        // Opening for output truncates, so each text replaces the one before it. "[1, 2]" is valid
        // JSON but not an object, while "{" is not complete JSON.
        std::ofstream(config) << text;
        EXPECT_EQ(parseCommandLine({"--config", config.string()}).action, CommandAction::Error) << text;
    }
    fs::remove(config);
}

TEST(ServerBinary, HelpExitsZeroAndABadFlagExitsTwoWithTheUsage)
{
    fs::path out = fs::temp_directory_path() / ("lumetta-usage-" + std::to_string(::getpid()) + ".txt");
    auto run = [&](const std::string& args) {
        // The order of the redirections matters: stdout goes to the file first, then stderr
        // follows it there, so usage text is caught on either stream.
        int status = std::system((std::string(LUMETTA_SERVER_BINARY) + " " + args + " >" + out.string() + " 2>&1").c_str());
        std::ifstream in(out);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // std::system returns a wait status, not the exit code, so it has to be unpacked. The -1
        // for anything but a normal exit matches neither expected code.
        return std::pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, text);
    };
    auto [helpCode, helpText] = run("--help");
    EXPECT_EQ(helpCode, 0);
    EXPECT_NE(helpText.find("usage: lumetta-server"), std::string::npos);
    auto [badCode, badText] = run("--colour red");
    EXPECT_EQ(badCode, 2);
    EXPECT_NE(badText.find("unknown option: --colour"), std::string::npos);
    EXPECT_NE(badText.find("usage: lumetta-server"), std::string::npos);
    fs::remove(out);
}

TEST(ServerSettings, DatabaseSettingsComeFromFlagsOrTheConfigFileWithinTheirBounds)
{
    auto defaults = parseCommandLine({});
    EXPECT_EQ(defaults.settings.dbPool, 4u);
    EXPECT_EQ(defaults.settings.dbConnectTimeout, 5u);
    EXPECT_EQ(defaults.settings.dbPasswordFile, "");

    fs::path config = fs::temp_directory_path() / ("lumetta-db-" + std::to_string(::getpid()) + ".json");
    std::ofstream(config) << R"({"db": "postgresql://lumetta@db1/lumetta", "db_password_file": "/etc/pw", "db_pool": 8})";
    auto parsed = parseCommandLine({"--config", config.string(), "--db-connect-timeout", "2"});
    fs::remove(config);
    ASSERT_EQ(parsed.action, CommandAction::Serve) << parsed.message;
    EXPECT_EQ(parsed.settings.dbPath, "postgresql://lumetta@db1/lumetta");
    EXPECT_EQ(parsed.settings.dbPasswordFile, "/etc/pw");
    EXPECT_EQ(parsed.settings.dbPool, 8u);
    EXPECT_EQ(parsed.settings.dbConnectTimeout, 2u);

    // Both ends of the pool size are tried, 0 and 257, against the 8 accepted above; an empty
    // password file name is refused when given, although empty is the default.
    for (auto args : std::vector<std::vector<std::string>>{
             {"--db-pool", "0"}, {"--db-pool", "257"}, {"--db-connect-timeout", "0"}, {"--db-password-file", ""}}) {
        EXPECT_EQ(parseCommandLine(args).action, CommandAction::Error) << args[0] << " " << args[1];
    }
}
