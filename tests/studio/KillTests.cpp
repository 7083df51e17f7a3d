// A publish killed outright (SIGKILL, as a power cut or `kill -9` would) at each of its steps
// leaves the content directory as it was, or, once its catalogue is in place, as published;
// the next run of the studio cleans or finishes what the killed one left. Ctrl-C stops a publish
// cleanly with nothing written.
#include <csignal>
#include <set>
#include <thread>

#include <sys/wait.h>

#include <dirent.h>

#include <gtest/gtest.h>

#include "StudioFixture.h"

using namespace lumetta::studio::testing;

namespace {

class KilledPublish : public ::testing::Test {
protected:
    void SetUp() override
    {
        films = {m_dir.path()};
        ASSERT_TRUE(films.make("old.mp4", "320x240", 1, true, {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}));
        ASSERT_TRUE(films.make("new.mp4", "400x300", 1, true, {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}));
        // The episode to be replaced: its iPad item at a key built into the app (its folder is
        // swapped in place), its iPhone one at a key of the studio's (replaced by a fresh one).
        ASSERT_EQ(publish("old.mp4", "Старая").exitCode, 0);
        ASSERT_EQ(studio({"publish", "--content", content().string(), "--id", "neighbour", "--video",
                          (m_dir.path() / "old.mp4").string(), "--title", "Соседняя", "--description", "", "--quiet"})
                      .exitCode,
                  0);
    }

    fs::path content() const { return m_dir.path() / "content"; }

    RunResult publish(const std::string& film, const std::string& title, const std::string& killAt = "")
    {
        return studio({"publish", "--content", content().string(), "--id", "episode", "--video", (m_dir.path() / film).string(),
                       "--title", title, "--description", "Описание", "--quiet", "--pk", "iPad=4"},
                      killAt);
    }

    // Nothing of the studio's own left running: a killed studio's ffmpeg dies with it.
    static bool anyProcessMentions(const std::string& text)
    {
        DIR* proc = ::opendir("/proc");
        bool found = false;
        while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
            const std::string cmdline = readFile(fs::path("/proc") / entry->d_name / "cmdline");
            found = found || (entry->d_name[0] >= '0' && entry->d_name[0] <= '9' && cmdline.find(text) != std::string::npos);
        }
        if (proc)
            ::closedir(proc);
        return found;
    }

    TempDir m_dir;
    Films films;
};

struct KillCase {
    const char* step;
    bool published;   // the catalogue had been renamed into place
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.step; }

class KilledAtAStep : public KilledPublish, public ::testing::WithParamInterface<KillCase> {};

// Every step of a publish, in order: encoding, the files made, the journal written, the fresh
// pks' folders placed, the next catalogue staged, renamed into place, the kept pk's folder
// swapped, the replaced folders moved out.
INSTANTIATE_TEST_SUITE_P(EveryStep, KilledAtAStep,
                         ::testing::Values(KillCase{"encoding", false}, KillCase{"made", false}, KillCase{"journal", false},
                                           KillCase{"placed", false}, KillCase{"staged", false}, KillCase{"committed", true},
                                           KillCase{"swapped", true}, KillCase{"retired", true}),
                         [](const auto& info) { return std::string(info.param.step); });

TEST_P(KilledAtAStep, LeavesTheOldEpisodeOrTheNewOneAndTheNextRunTidiesUp)
{
    const KillCase& c = GetParam();
    const auto before = snapshot(content());
    const json oldItems = catalogueOf(content());
    {
        auto killed = publish("new.mp4", "Новая", c.step);
        ASSERT_EQ(killed.signal, SIGKILL) << "not killed at " << c.step << ": " << killed.exitCode << " " << killed.errTail;
        // The kernel takes the ffmpeg of a studio killed mid-encoding a moment later.
        for (int i = 0; i < 100 && anyProcessMentions(content().string() + "/.studio/runs/"); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(anyProcessMentions(content().string() + "/.studio/runs/")) << "a program of the killed run goes on";

        const json items = catalogueOf(content());
        if (!c.published) {
            // The catalogue and all it names as they were; besides, at most the folders of fresh
            // pks the killed run had placed, which no catalogue names and its mark shows as its.
            auto now = snapshot(content());
            std::set<std::string> marked;
            for (const auto& [path, digest] : now)
                if (fs::path(path).filename() == ".run")
                    marked.insert(fs::path(path).parent_path().string());
            std::erase_if(now, [&](const auto& entry) {
                return marked.count(entry.first) || marked.count(fs::path(entry.first).parent_path().string());
            });
            EXPECT_EQ(now, before);
            for (const auto& folder : marked)
                for (const auto& item : items)
                    EXPECT_NE("episodes/" + item["pk"].dump(), folder);
        } else {
            ASSERT_EQ(items.size(), 4u);
            EXPECT_EQ(items[0]["title"], "Новая");
            EXPECT_EQ(items[0]["pk"], 4);
        }
        // The lumetta-server's view between the kill and the next run: each item's folder is whole.
        for (const auto& item : items)
            for (const char* file : {"thumbnail.png", "screenshot.png", "video.mp4"})
                EXPECT_TRUE(fs::exists(content() / "episodes" / item["pk"].dump() / file)) << item.dump() << " " << file;

        // The next run: here, publishing the old episode back.
        auto next = publish("old.mp4", "Старая");
        ASSERT_EQ(next.exitCode, 0) << next.errTail;
        const std::string step = c.step;
        const char* said = c.published ? "finished tidying" : step == "encoding" || step == "made" ? "removed the unfinished work"
                                                                                                    : "undid what a studio";
        EXPECT_NE(next.errTail.find(said), std::string::npos) << next.errTail;
        EXPECT_TRUE(fs::is_empty(content() / ".studio/runs"));
        auto check = studio({"check", "--content", content().string()});
        EXPECT_EQ(check.exitCode, 0) << check.out;
        // Exactly the folders the catalogue names, nothing left over.
        std::set<std::string> named, folders;
        for (const auto& item : catalogueOf(content()))
            named.insert(item["pk"].dump());
        for (const auto& entry : fs::directory_iterator(content() / "episodes"))
            folders.insert(entry.path().filename().string());
        EXPECT_EQ(folders, named);
        for (const auto& entry : fs::directory_iterator(content() / "episodes/4"))
            EXPECT_NE(entry.path().filename(), ".run") << "the run's mark stayed in a published folder";
    }
    EXPECT_EQ(catalogueOf(content())[0]["title"], oldItems[0]["title"]);
}

TEST_F(KilledPublish, CtrlCStopsTheEncodingAndWritesNothing)
{
    ASSERT_TRUE(films.make("long.mp4", "1280x720", 10, true, {"-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac"}));
    const auto before = snapshot(content());
    std::vector<std::string> argv = {LUMETTA_STUDIO_BINARY, "publish", "--content", content().string(), "--id", "long", "--video",
                                     (m_dir.path() / "long.mp4").string(), "--title", "Т", "--description", "О"};
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // Once its run folder holds a rendition being written, interrupt it as Ctrl-C would.
    bool encoding = false;
    for (int i = 0; i < 500 && !encoding; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::error_code ec;
        for (fs::recursive_directory_iterator it(content() / ".studio/runs", ec), end; !ec && it != end; it.increment(ec))
            encoding = encoding || it->path().filename() == "video.mp4";
    }
    ASSERT_TRUE(encoding) << "the encoding never began";
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 130);
    EXPECT_EQ(snapshot(content()), before);
    EXPECT_TRUE(fs::is_empty(content() / ".studio/runs"));
}

} // namespace
