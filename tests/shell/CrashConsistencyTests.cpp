// Every stored table survives a kill or a failing disk at any point of its save: what is on the
// disk afterwards is the whole old table or the whole new one, and the save's temporary never
// outlives the next save.
//
// Kills land at each system call of a save (the child runs under ptrace and is killed on the
// entry of its k-th call after a marker) and at random moments of saves running in a loop. I/O
// errors come through the stored tables' fault hook, one step at a time.
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "library/Library.h"
#include "outreach/Analytics.h"
#include "screens/ScreensContext.h"
#include "shell/LocalFs.h"
#include "shell/SoundPlayer.h"

namespace fs = std::filesystem;

namespace lumetta {
namespace {

std::optional<std::string> readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeWhole(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// One stored table and the change of the app that saves it.
struct Table {
    const char* file;
    std::function<void(ScreensContext&)> change; // ends with the module's own save
};

std::vector<Table> tables() {
    return {
        {"lumetta.settings",
         [](ScreensContext& ctx) {
             auto& records = *ctx.mediaStash;
             records.front().is_favourite = !records.front().is_favourite;
             ctx.library->save_settings();
         }},
        {"lumetta.sounds",
         [](ScreensContext& ctx) {
             ctx.sounds->isMusic = !ctx.sounds->isMusic;
             ctx.soundPlayer->save_sounds();
         }},
        {"analytics.dat", [](ScreensContext& ctx) { ctx.analytics->add("Запуск"); }},
    };
}

// Marks where the save starts and ends in the child's stream of system calls.
void markerCall() { ::syscall(SYS_getppid); }

#if defined(__x86_64__)
long syscallNumber(pid_t pid) {
    user_regs_struct regs{};
    ::ptrace(PTRACE_GETREGS, pid, nullptr, &regs);
    return static_cast<long>(regs.orig_rax);
}
#define LUMETTA_CAN_TRACE 1
#endif

class CrashConsistency : public ::testing::Test {
protected:
    void SetUp() override {
        app.start();
        app.advance(100);
        ASSERT_TRUE(app.ctx().mediaStash && !app.ctx().mediaStash->empty());
        ASSERT_TRUE(app.ctx().sounds);
        docs = app.documentsDir();
    }

    // The temporaries of saves in the documents folder.
    std::set<std::string> temporaries() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(docs)) {
            const std::string name = entry.path().filename().string();
            if (name.ends_with(".tmp")) names.insert(name);
        }
        return names;
    }

    // Every other file of the documents folder, with its content.
    using Files = std::map<std::string, std::string>;
    Files storedFiles() const {
        Files files;
        for (const auto& entry : fs::directory_iterator(docs)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && !name.ends_with(".tmp")) files[name] = readWhole(entry.path()).value_or("");
        }
        return files;
    }
    void restore(const Files& files) const {
        for (const auto& name : temporaries()) fs::remove(docs / name);
        for (const auto& [name, text] : storedFiles())
            if (!files.count(name)) fs::remove(docs / name);
        for (const auto& [name, text] : files) writeWhole(docs / name, text);
    }

    // Runs the change in a forked child (the parent's app stays as it was) and returns the
    // child's wait status. With `killAt` >= 0 the child is traced and killed on entering its
    // killAt-th system call after the start marker; `calls` then gets the numbers of the calls
    // seen between the two markers.
    int runChild(const Table& table, int killAt, std::vector<long>* calls = nullptr) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (killAt >= 0 || calls) {
                ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
                ::raise(SIGSTOP);
            }
            markerCall();
            table.change(app.ctx());
            markerCall();
            ::_exit(0);
        }
        int status = 0;
        if (killAt < 0 && !calls) {
            ::waitpid(pid, &status, 0);
            return status;
        }
#ifdef LUMETTA_CAN_TRACE
        ::waitpid(pid, &status, 0); // the SIGSTOP
        ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
        int markers = 0;
        int seen = 0;
        bool entering = true;
        for (;;) {
            ::ptrace(PTRACE_SYSCALL, pid, nullptr, nullptr);
            if (::waitpid(pid, &status, 0) < 0 || WIFEXITED(status) || WIFSIGNALED(status)) break;
            if (!(WIFSTOPPED(status) && WSTOPSIG(status) == (SIGTRAP | 0x80))) continue;
            if (entering) {
                const long number = syscallNumber(pid);
                if (number == SYS_getppid) {
                    ++markers;
                } else if (markers == 1) {
                    if (calls) calls->push_back(number);
                    if (seen++ == killAt) {
                        ::kill(pid, SIGKILL);
                        ::waitpid(pid, &status, 0);
                        return status;
                    }
                }
            }
            entering = !entering;
        }
#endif
        return status;
    }

    testing::AppHarness app;
    fs::path docs;
};

TEST_F(CrashConsistency, AKillAtEachSystemCallOfASaveLeavesTheOldOrTheNewTable) {
#ifndef LUMETTA_CAN_TRACE
    GTEST_SKIP() << "system calls are read on x86-64 only";
#else
    int killPoints = 0;
    for (const auto& table : tables()) {
        SCOPED_TRACE(table.file);
        table.change(app.ctx()); // the parent's own save: the old tables are on the disk
        const Files before = storedFiles();
        ASSERT_TRUE(before.count(table.file));

        std::vector<long> calls;
        ASSERT_EQ(runChild(table, -1, &calls), 0);
        const Files after = storedFiles();
        ASSERT_NE(after.at(table.file), before.at(table.file)) << "the change must reach the disk";
        // A change may save more than its own table (the library's save also stores the
        // cross-promotion list): every stored file is checked.
        std::set<std::string> stored;
        for (const auto& [name, text] : after) stored.insert(name);

        // Each save syncs its temporary before the rename makes it the table.
        bool synced = false;
        int renames = 0;
        for (const long n : calls) {
            if (n == SYS_fsync || n == SYS_fdatasync) synced = true;
            if (n == SYS_rename || n == SYS_renameat || n == SYS_renameat2) {
                EXPECT_TRUE(synced) << "rename " << renames << " without an fsync before it";
                synced = false;
                ++renames;
            }
        }
        EXPECT_GE(renames, 1);

        for (int k = 0; k < static_cast<int>(calls.size()); ++k) {
            restore(before);
            const int status = runChild(table, k);
            if (WIFSIGNALED(status)) {
                ++killPoints;
            } else {
                // This run made fewer calls than the first (a sanitizer's runtime makes some of its
                // own, not always the same ones): it ended whole before the kill point, and the
                // files below must then be the new ones.
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "kill point " << k;
            }
            const Files now = storedFiles();
            for (const auto& name : stored) {
                const auto it = now.find(name);
                const bool wasThere = before.count(name) > 0;
                if (it == now.end()) {
                    EXPECT_FALSE(wasThere) << "kill point " << k << ": " << name << " is gone";
                    continue;
                }
                EXPECT_TRUE((wasThere && it->second == before.at(name)) || it->second == after.at(name))
                    << "kill point " << k << ": " << name << " is torn";
            }
            for (const auto& name : temporaries())
                EXPECT_TRUE(stored.count(name.substr(0, name.size() - 4))) << "kill point " << k << ": " << name;
            // The next save takes the temporaries with it.
            ASSERT_EQ(runChild(table, -1), 0);
            EXPECT_TRUE(temporaries().empty()) << "kill point " << k;
        }
        restore(before);
    }
    std::cout << "kill points at system calls: " << killPoints << "\n";
#endif
}

TEST_F(CrashConsistency, AKillAtARandomMomentOfRepeatedSavesLeavesAWholeTable) {
    std::mt19937 random(20141224);
    int killPoints = 0;
    for (const auto& table : tables()) {
        SCOPED_TRACE(table.file);
        const fs::path path = docs / table.file;
        table.change(app.ctx());
        for (int round = 0; round < 250; ++round) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (;;) table.change(app.ctx()); // killed somewhere in here
            }
            ::usleep(std::uniform_int_distribution<int>(0, 3000)(random));
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ++killPoints;
            // Whole means the app's own loader takes it as a table.
            const auto table = app.ctx().localfs->loadTable(path.filename().string());
            EXPECT_TRUE(table.has_value()) << "round " << round << ": " << readWhole(path).value_or("<missing>");
        }
    }
    std::cout << "kill points at random moments: " << killPoints << "\n";
}

TEST_F(CrashConsistency, AnIOErrorAtEachStepLeavesTheOldTableAndNoTemporary) {
    using Step = LocalFs::SaveStep;
    for (const auto& table : tables()) {
        for (const Step failing : {Step::Open, Step::Write, Step::Sync, Step::Rename}) {
            SCOPED_TRACE(std::string(table.file) + " step " + std::to_string(static_cast<int>(failing)));
            const fs::path path = docs / table.file;
            table.change(app.ctx());
            const auto before = readWhole(path);
            app.ctx().localfs->setFaultHook([failing](Step step) { return step == failing; });
            table.change(app.ctx());
            app.ctx().localfs->setFaultHook({});
            EXPECT_EQ(readWhole(path), before);
            EXPECT_TRUE(temporaries().empty());
        }
    }
}

} // namespace
} // namespace lumetta
