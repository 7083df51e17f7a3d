// The console password: hashed with Argon2id, set by `lumetta-server admin-password` from the
// terminal or stdin only, kept in a file of mode 0600, and needed for the console to start.
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ChildProcess.h"
#include "PasswordFile.h"
#include "PasswordHash.h"
#include "TestDir.h"

using namespace lumetta::server::admin;
using lumetta::admin::testing::ChildProcess;
using lumetta::admin::testing::TestDir;

namespace {

// Gives the permission bits alone: the mask drops the file type, so a regular file's 0100600
// becomes 0600. A path that cannot be read by stat gives 0, so a missing file also fails a
// comparison with 0600.
unsigned modeOf(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

} // namespace

TEST(Password, IsKeptAsAnArgon2idHashThatOnlyItMatches)
{
    auto hash = hashPassword("correct horse battery");
    ASSERT_TRUE(hash);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(hash->rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(hash->find("correct horse"), std::string::npos);
    EXPECT_TRUE(verifyPassword(*hash, "correct horse battery"));
    EXPECT_FALSE(verifyPassword(*hash, "correct horse batterY"));
    EXPECT_FALSE(verifyPassword(*hash, ""));
    EXPECT_NE(*hashPassword("correct horse battery"), *hash);   // salted
}

TEST(Password, AdminPasswordTakesTheFirstLineOfStdinAndWritesAPrivateFile)
{
    TestDir dir;
    const std::string file = dir.file("console.password");
    // The second line of input is there to be dropped: the check at the end passes only if the
    // stored hash covers the first line without its newline.
    ChildProcess set({LUMETTA_SERVER_BINARY, "admin-password", "--admin-password-file", file}, {},
                     std::string("correct horse battery\nignored\n"));
    ASSERT_EQ(set.wait(), 0) << set.output();
    EXPECT_NE(set.output().find("console password set in " + file), std::string::npos);
    EXPECT_EQ(set.output().find("correct horse"), std::string::npos);
    EXPECT_EQ(modeOf(file), 0600u);
    std::string error;
    auto hash = readPasswordFile(file, &error);
    ASSERT_TRUE(hash) << error;
    EXPECT_TRUE(verifyPassword(*hash, "correct horse battery"));
}

TEST(Password, AdminPasswordRefusesShortOrMissingPasswordsAndNeverTakesOneAsAnArgument)
{
    TestDir dir;
    const std::string file = dir.file("console.password");
    struct Case {
        std::vector<std::string> extra;
        std::string input;
        int status;
        const char* says;
    };
    // Status 1 means the password was refused, 2 that the command line was. The 2000-character
    // line must be refused outright, not cut to a length that fits.
    const Case cases[] = {
        {{}, "short\n", 1, "at least 10 characters"},
        {{}, "", 1, "no password read"},
        {{}, std::string(2000, 'x') + "\n", 1, "no password read"},
        {{"correct horse battery"}, "", 2, "unknown option: correct horse battery"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> argv = {LUMETTA_SERVER_BINARY, "admin-password", "--admin-password-file", file};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        ChildProcess set(argv, {}, c.input);
        EXPECT_EQ(set.wait(), c.status) << set.output();
        EXPECT_NE(set.output().find(c.says), std::string::npos) << set.output();
        // The cases share one path, so a file left behind by one would fail the later ones as
        // well.
        EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(Password, TheServerAskedForTheConsoleDoesNotStartWithoutAPrivatePasswordFile)
{
    TestDir dir;
    const std::string file = dir.file("console.password");
    // The file is looked at anew by each process, so what the test does to it between calls
    // decides the outcome. Port 0 lets the system pick free ports.
    auto start = [&] {
        return std::make_unique<ChildProcess>(std::vector<std::string>{LUMETTA_SERVER_BINARY, "--port", "0", "--admin-port", "0",
                                                                       "--admin-password-file", file, "--db", dir.file("s.db"),
                                                                       "--content", dir.path().string()});
    };
    {
        auto server = start();
        EXPECT_EQ(server->wait(), 1);
        EXPECT_NE(server->output().find("the studio console does not start: no console password is set"), std::string::npos)
            << server->output();
        EXPECT_NE(server->output().find("lumetta-server admin-password"), std::string::npos);
        // The public side must not come up either: a missing password stops the whole server, not
        // just the console.
        EXPECT_EQ(server->output().find("lumetta-server on http"), std::string::npos);
    }
    // The hash is valid here, so only the 0644 mode can cause the refusal.
    ASSERT_TRUE(writePasswordFile(file, *hashPassword("correct horse battery"), nullptr));
    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    {
        auto server = start();
        EXPECT_EQ(server->wait(), 1);
        EXPECT_NE(server->output().find("chmod 600"), std::string::npos) << server->output();
    }
    // Truncating keeps the file's 0644 mode, so it has to be set back to 0600, or the server could
    // stop at the permissions before it reads the contents. The temporary stream closes at the end
    // of the statement, which puts the text on disk before the server starts.
    std::ofstream(file, std::ios::trunc) << "password123\n";
    ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
    {
        auto server = start();
        EXPECT_EQ(server->wait(), 1);
        EXPECT_NE(server->output().find("does not hold a console password hash"), std::string::npos) << server->output();
    }
}
