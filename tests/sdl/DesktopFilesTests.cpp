/*
 * Runs DesktopFiles against a real directory tree in the system's temporary folder. The fixture
 * makes the tree and points XDG_RUNTIME_DIR into it before a test builds its DesktopFiles, because
 * the temporary directory is expected there. The tests then look at the disk itself for folders,
 * permissions, the backup mark and what is left after destruction.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/sdl/DesktopFiles.h"

namespace fs = std::filesystem;
using platform::BaseDir;
using platform::sdl::DesktopFiles;

namespace {

class DesktopFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the name, so the tree is cleared before each one.
        root = fs::temp_directory_path() / ("lumetta-files-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "runtime");
        ::chmod((root / "runtime").c_str(), 0700);
        // The value is copied, because setenv may invalidate the pointer from getenv. A variable
        // that was unset and one that was empty are both kept as an empty string, and TearDown
        // unsets it for both.
        savedRuntimeDir = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
        ::setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    }
    void TearDown() override {
        if (savedRuntimeDir.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", savedRuntimeDir.c_str(), 1);
        fs::remove_all(root);
    }
    fs::path root;
    std::string savedRuntimeDir;
};

TEST_F(DesktopFilesTest, DocumentsAreMadeWithParentsAndTemporaryIsPrivateAndGoesAway) {
    std::string temporary;
    {
        // Neither share nor its parent's subfolder exists yet. Both paths end in a slash, which
        // directory() leaves off.
        DesktopFiles files({.documents = (root / "share/lumetta/").string(), .resources = "/res/"});
        EXPECT_EQ(files.directory(BaseDir::Documents), (root / "share/lumetta").string());
        EXPECT_TRUE(fs::is_directory(root / "share/lumetta"));
        EXPECT_EQ(files.directory(BaseDir::Resources), "/res");
        EXPECT_EQ(files.path("lumetta.settings", BaseDir::Documents), (root / "share/lumetta/lumetta.settings").string());

        temporary = files.directory(BaseDir::Temporary);
        EXPECT_EQ(fs::path(temporary).parent_path(), root / "runtime");
        struct stat info {};
        ASSERT_EQ(::stat(temporary.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // With a file in it the directory can only go away by a recursive removal. The stream is a
        // temporary object, so the file is closed at the end of this statement.
        std::ofstream(fs::path(temporary) / "scratch") << "x";
    }
    // The block above has ended, so files has been destroyed by now.
    EXPECT_FALSE(fs::exists(temporary));
}

TEST_F(DesktopFilesTest, ExclusionFromBackupMarksTheFileOrCountsAsDoneWithoutAttributes) {
    DesktopFiles files({.documents = root.string(), .resources = root.string()});
    const fs::path film = root / "7.ru.mp4";
    std::ofstream(film) << "film";
    ASSERT_TRUE(files.excludeFromBackup(film.string()));

    char value[16] = {};
    // A negative length means failure, with the reason in errno.
    const ssize_t length = ::getxattr(film.c_str(), "user.xdg.robots.backup", value, sizeof value - 1);
    if (length < 0) {
        // Only a file system without user attributes may leave the mark out.
        EXPECT_TRUE(errno == ENOTSUP || errno == EOPNOTSUPP) << std::strerror(errno);
    } else {
        // getxattr adds no terminating zero, so the text is built from the returned length, 5 for
        // "false".
        EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), "false");
    }
}

TEST_F(DesktopFilesTest, ExclusionOfAMissingFileFails) {
    DesktopFiles files({.documents = root.string(), .resources = root.string()});
    EXPECT_FALSE(files.excludeFromBackup((root / "gone.mp4").string()));
}

} // namespace
