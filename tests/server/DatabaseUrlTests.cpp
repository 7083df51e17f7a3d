// The --db setting's connection string: where its password may come from, and what the log may
// show of it.
#include <cstdlib>

#include <gtest/gtest.h>

#include "DatabaseUrl.h"
#include "ServerFixture.h"

using namespace lumetta::server;
using namespace lumetta::server::testing;

TEST(DatabaseUrl, TheLogShowsUserHostPortAndDatabaseOnly)
{
    struct Case {
        const char* setting;
        const char* shown;
    };
    const Case cases[] = {
        {"lumetta-server.db", "lumetta-server.db"},
        {"/var/lib/lumetta/server.db", "/var/lib/lumetta/server.db"},
        {"postgresql://lumetta@db1:5432/lumetta", "postgresql://lumetta@db1:5432/lumetta"},
        {"postgres://db1/lumetta", "postgresql://db1/lumetta"},
        {"postgresql://lumetta:hunter2@db1:5432/lumetta", "postgresql://lumetta@db1:5432/lumetta"},
        {"postgresql://lumetta@db1/lumetta?password=hunter2&sslmode=require", "postgresql://lumetta@db1/lumetta"},
        {"postgresql://lumetta:hunter2@[::1", "postgresql://(unreadable connection string)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describeDatabase(c.setting), c.shown) << c.setting;
}

TEST(DatabaseUrl, APasswordComesFromTheFileOrTheEnvironmentAndNeverFromTheString)
{
    TempDir dir;
    const fs::path file = dir.path() / "password";
    writeFile(file, "from-the-file\nsecond line is not part of it\n");
    ::unsetenv(kDatabasePasswordVariable);

    std::string error;
    auto fromFile = postgresTarget("postgresql://lumetta@db1/lumetta", file.string(), &error);
    ASSERT_TRUE(fromFile) << error;
    EXPECT_EQ(fromFile->password, "from-the-file");
    EXPECT_EQ(fromFile->url, "postgresql://lumetta@db1/lumetta");

    ::setenv(kDatabasePasswordVariable, "from-the-environment", 1);
    auto fromEnvironment = postgresTarget("postgresql://lumetta@db1/lumetta", "", &error);
    ASSERT_TRUE(fromEnvironment) << error;
    EXPECT_EQ(fromEnvironment->password, "from-the-environment");
    // A file named wins over the environment.
    EXPECT_EQ(postgresTarget("postgresql://lumetta@db1/lumetta", file.string(), &error)->password, "from-the-file");
    ::unsetenv(kDatabasePasswordVariable);
    auto neither = postgresTarget("postgresql://lumetta@db1/lumetta", "", &error);
    ASSERT_TRUE(neither);
    EXPECT_EQ(neither->password, "");

    writeFile(dir.path() / "empty", "\n");
    writeFile(dir.path() / "huge", std::string(kMaxPasswordFile + 1, 'p'));
    struct Refused {
        std::string url;
        std::string file;
        const char* says;
    };
    const Refused refused[] = {
        {"postgresql://lumetta:hunter2@db1/lumetta", "", "holds a password"},
        {"postgresql://lumetta@db1/lumetta?password=hunter2", "", "holds a password"},
        {"postgresql://lumetta@db1/lumetta", (dir.path() / "missing").string(), "cannot read"},
        {"postgresql://lumetta@db1/lumetta", dir.path().string(), "cannot read"},
        {"postgresql://lumetta@db1/lumetta", (dir.path() / "empty").string(), "is empty"},
        {"postgresql://lumetta@db1/lumetta", (dir.path() / "huge").string(), "longer than"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.url + " " + r.file);
        error.clear();
        EXPECT_FALSE(postgresTarget(r.url, r.file, &error));
        EXPECT_NE(error.find(r.says), std::string::npos) << error;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
}
