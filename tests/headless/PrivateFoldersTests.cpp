// The backend's own folders in the temporary directory: gone with the backend, and gone too
// after a run that was killed, as soon as the next backend starts; never one in use, nor one of
// another kind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "platform/PrivateFolder.h"
#include "platform/headless/HeadlessBackend.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

class PrivateFolders : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("lumetta-private-folders-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        if (const char* old = std::getenv("TMPDIR")) oldTmp = old;
        ::setenv("TMPDIR", root.c_str(), 1);
    }
    void TearDown() override {
        if (oldTmp.empty()) ::unsetenv("TMPDIR");
        else ::setenv("TMPDIR", oldTmp.c_str(), 1);
        fs::remove_all(root);
    }
    std::set<std::string> folders() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(root)) names.insert(entry.path().filename().string());
        return names;
    }

    fs::path root;
    std::string oldTmp;
};

TEST_F(PrivateFolders, AKilledRunsFoldersGoWhenTheNextBackendStarts) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        headless::HeadlessBackend backend(headless::HeadlessOptions{});
        ::raise(SIGKILL); // no destructor runs, as when the system kills a run
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    const auto left = folders();
    ASSERT_EQ(left.size(), 3u) << "documents, tmp and resources of the killed run";

    {
        headless::HeadlessBackend next(headless::HeadlessOptions{});
        const auto now = folders();
        for (const auto& name : left) EXPECT_FALSE(now.count(name)) << name;
        EXPECT_EQ(now.size(), 3u);
    }
    EXPECT_TRUE(folders().empty()) << "a backend's own folders go with it";
}

TEST_F(PrivateFolders, AFolderInUseOrWithoutTheMarkIsLeftAlone) {
    PrivateFolder live(root.string(), "lumetta-headless-tmp");
    ASSERT_FALSE(live.path().empty());
    fs::create_directories(root / "lumetta-headless-tmp-Ab12Cd"); // an earlier build's: no mark
    fs::create_directories(root / "lumetta-headless-tmp-Zz99zz" / "inside");
    std::ofstream(root / "lumetta-headless-tmp-Zz99zz" / PrivateFolder::kMark);
    // Marked and held by nobody: left behind.
    const int removed = removeAbandonedFolders(root.string(), "lumetta-headless-tmp");
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(fs::is_directory(live.path()));
    EXPECT_TRUE(fs::is_directory(root / "lumetta-headless-tmp-Ab12Cd"));
    EXPECT_FALSE(fs::exists(root / "lumetta-headless-tmp-Zz99zz"));
}

} // namespace
} // namespace platform
