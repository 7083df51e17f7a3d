// The download queue through the real libcurl client against the reference server on loopback,
// throttled so that progress shows: episodes pressed on their cards arrive whole, in order, on
// every profile; the server going away, an unknown video, a failing probe and a cut download
// each end the way the user should see them.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

#include "QueueServer.h"
#include "platform/net/Sha256.h"

namespace {

using namespace queue_test;
using lumetta::DownloadQueue;

struct Profile {
    int screenLong, screenShort;
};

class QueueOnServer : public ::testing::Test {
protected:
    // The server outlives the app: the client's idle keep-alive connections close first, so
    // stopping the server never waits out their timeout.
    QueueServer& startServer(QueueServer::Options options) {
        serverSlot.emplace(options);
        EXPECT_TRUE(serverSlot->running());
        return *serverSlot;
    }
    void startApp(const QueueServer& server, Profile profile = {1280, 800}, std::string documentsDir = {}) {
        lumetta::Settings settings;
        settings.serverBase = server.base();
        settings.probeLink = server.base() + "/probe"; // any answer counts, a 404 too
        app = std::make_unique<AppHarness>(lumetta::testing::HarnessOptions{
            .screenLong = profile.screenLong, .screenShort = profile.screenShort, .realHttp = true,
            .documentsDir = std::move(documentsDir), .settings = settings});
        app->start();
        app->advance(1100);
        for (int i = 1; i <= 4; ++i) ids.push_back(seededId(*app, i));
    }
    std::string file(int n) { return recordOf(*app, ids[n]).videoFile; }
    std::string read(const std::string& name) { return app->readStoredFile(name).value_or("<none>"); }
    bool idle() { return app->ctx().list.empty() && !app->ctx().now_downloading; }

    std::optional<QueueServer> serverSlot;
    std::unique_ptr<AppHarness> app;
    std::vector<std::string> ids; // seeded episodes 1 to 4 (pk 1 to 4); the server has videos for 1 to 3
};

class QueueOnServerProfiles : public QueueOnServer, public ::testing::WithParamInterface<Profile> {};

TEST_P(QueueOnServerProfiles, EpisodesPressedOnTheirCardsArriveWholeInRequestOrder) {
    QueueServer& server = startServer({.rate = 600'000});
    startApp(server, GetParam());
    for (int n = 0; n < 3; ++n) pressDownload(*app, ids[n]);
    auto& list = app->ctx().list;
    ASSERT_TRUE(settle(*app, [&] { return list.size() == 3 && list[0].progress.percent > 0; }));
    // The head shows its progress; the two behind it wait without any.
    EXPECT_EQ(list[0].id, ids[0]);
    EXPECT_EQ(list[0].progress.text.rfind("Загружено:  ", 0), 0u) << list[0].progress.text;
    for (int n : {1, 2}) {
        EXPECT_EQ(list[n].progress.text, "");
        EXPECT_TRUE(recordOf(*app, ids[n]).now_downloading);
    }

    ASSERT_TRUE(settle(*app, [&] { return idle(); }));
    int previous = -1;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(ids[n]);
        const int ended = lineIndex(*app, "скачанo: " + ids[n]);
        EXPECT_GT(ended, previous);
        previous = ended;
        EXPECT_TRUE(read(file(n)) == server.video(n + 1));
        EXPECT_FALSE(fileExists(*app, file(n) + ".part"));
        EXPECT_TRUE(recordOf(*app, ids[n]).is_downloaded);
        ASSERT_TRUE(storedFlags(*app, ids[n]));
        EXPECT_TRUE(storedFlags(*app, ids[n])->is_downloaded);
    }
    EXPECT_EQ(alertsShown(*app, 1, 2) + alertsShown(*app, 3, 4), 0);
}

INSTANTIATE_TEST_SUITE_P(Profiles, QueueOnServerProfiles,
                         ::testing::Values(Profile{1280, 800}, Profile{854, 480}, Profile{800, 480}),
                         [](const auto& info) {
                             return std::to_string(info.param.screenLong) + "x" + std::to_string(info.param.screenShort);
                         });

TEST_F(QueueOnServer, ServerGoneDuringTheSecondDropsTheRestAndKeepsTheFirst) {
    QueueServer& server = startServer({.rate = 600'000});
    startApp(server);
    for (int n = 0; n < 3; ++n) pressDownload(*app, ids[n]);
    auto& list = app->ctx().list;
    ASSERT_TRUE(settle(*app, [&] { return list.size() == 2 && list[0].progress.percent >= 20; }));
    server.stop();
    ASSERT_TRUE(settle(*app, [&] { return idle(); }));
    EXPECT_TRUE(app->containsLine("Network error - download failed"));
    EXPECT_EQ(alertsShown(*app, 1, 2), 1);
    EXPECT_TRUE(recordOf(*app, ids[0]).is_downloaded);
    EXPECT_TRUE(read(file(0)) == server.video(1));
    for (int n : {1, 2}) {
        EXPECT_FALSE(recordOf(*app, ids[n]).now_downloading);
        EXPECT_FALSE(recordOf(*app, ids[n]).is_downloaded);
        EXPECT_FALSE(fileExists(*app, file(n)));
    }
}

TEST_F(QueueOnServer, UnknownVideoDropsOnlyTheHeadAndTheNextStarts) {
    QueueServer& server = startServer({.rate = 0});
    startApp(server);
    pressDownload(*app, ids[3]); // pk 4: the server has no such video
    pressDownload(*app, ids[0]);
    ASSERT_TRUE(settle(*app, [&] { return idle(); }));
    EXPECT_EQ(alertsShown(*app, 3, 4), 1);
    EXPECT_FALSE(recordOf(*app, ids[3]).is_downloaded);
    EXPECT_FALSE(fileExists(*app, file(3)));
    EXPECT_FALSE(fileExists(*app, file(3) + ".part"));
    EXPECT_TRUE(read(file(0)) == server.video(1));
    ASSERT_TRUE(storedFlags(*app, ids[3]));
    EXPECT_FALSE(storedFlags(*app, ids[3])->is_downloaded);
}

TEST_F(QueueOnServer, ProbeFailingFirstAndAnsweringLaterDownloadsBothInOrder) {
    QueueServer& server = startServer({.rate = 0});
    startApp(server);
    auto& settings = app->ctx().settings;
    const std::string reachable = settings.probeLink;
    settings.probeLink = "http://127.0.0.1:" + std::to_string(closedLocalPort()) + "/probe";
    pressDownload(*app, ids[0]);
    ASSERT_TRUE(settle(*app, [&] { return alertsShown(*app, 18, 19) == 1; }));
    EXPECT_EQ(app->ctx().list.size(), 1u);
    EXPECT_FALSE(recordOf(*app, ids[0]).now_downloading);
    app->dismissAlert();

    settings.probeLink = reachable;
    pressDownload(*app, ids[1]);
    ASSERT_TRUE(settle(*app, [&] { return idle(); }));
    EXPECT_LT(lineIndex(*app, "скачанo: " + ids[0]), lineIndex(*app, "скачанo: " + ids[1]));
    EXPECT_TRUE(read(file(0)) == server.video(1));
    EXPECT_TRUE(read(file(1)) == server.video(2));
    EXPECT_EQ(alertsShown(*app, 18, 19), 1);
}

TEST_F(QueueOnServer, SameEpisodeTappedTwiceDownloadsOnce) {
    QueueServer& server = startServer({.rate = 600'000});
    startApp(server);
    pressDownload(*app, ids[0]);
    pressDownload(*app, ids[0]);
    EXPECT_EQ(app->ctx().list.size(), 1u);
    ASSERT_TRUE(settle(*app, [&] { return idle(); }));
    EXPECT_EQ(app->countLines("начало скачивания: " + ids[0]), 1u);
    EXPECT_EQ(app->countLines("в очередь поставлен: " + ids[0]), 1u);
    EXPECT_EQ(app->countLines("скачанo: " + ids[0]), 1u);
}

TEST_F(QueueOnServer, CutDownloadResumesWithARangeAndEndsByteIdentical) {
    QueueServer& server = startServer({.rate = 400'000});
    startApp(server);
    pressDownload(*app, ids[0]);
    auto& list = app->ctx().list;
    ASSERT_TRUE(settle(*app, [&] { return !list.empty() && list[0].progress.percent >= 30; }));
    server.stop();
    ASSERT_TRUE(settle(*app, [&] { return idle(); }));
    EXPECT_EQ(alertsShown(*app, 1, 2), 1);
    EXPECT_FALSE(fileExists(*app, file(0)));
    const std::string part = read(file(0) + ".part");
    const std::string whole = server.video(1);
    ASSERT_GT(part.size(), 0u);
    ASSERT_LT(part.size(), whole.size());
    EXPECT_TRUE(whole.compare(0, part.size(), part) == 0);
    app->dismissAlert();

    ASSERT_TRUE(server.start());
    // The catalogue's hash of the video lets the rest be asked for whether or not the server
    // names its files' versions (with a version, the request also carries If-Range).
    platform::net::Sha256 hash;
    hash.update(whole.data(), whole.size());
    app->ctx().findEpisode(ids[0])->sha256 = hash.hexDigest();
    pressDownload(*app, ids[0]);
    // The first event of the resumed download already counts the bytes that were there.
    ASSERT_TRUE(settle(*app, [&] { return !list.empty() && !list[0].progress.text.empty(); }));
    EXPECT_GE(list[0].progress.percent, std::floor(100.0 * part.size() / whole.size()));
    ASSERT_TRUE(settle(*app, [&] { return idle(); }));
    EXPECT_TRUE(read(file(0)) == whole);
    EXPECT_FALSE(fileExists(*app, file(0) + ".part"));
    EXPECT_TRUE(recordOf(*app, ids[0]).is_downloaded);
}

// Writes past `bytes` fail for this process, as on a file system that has filled up: the
// process's file-size limit stands in for a full disk, which a test cannot make without
// privileges. The signal such a write raises is ignored, so the write itself reports the error.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    bool set() const { return m_set; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_set = false;
};

// The disk fills up while the video arrives. With LUMETTA_SMALL_DISK_DIR naming an empty
// directory on a file system of a few megabytes (a tmpfs mounted with size=2m, say) the disk is
// real; otherwise writes fail past 1 MB by the file-size limit and the file system is said to
// have 4 KB left.
TEST_F(QueueOnServer, AFullDiskEndsAsAFailedDownloadAndKeepsTheLibrary) {
    const char* small = std::getenv("LUMETTA_SMALL_DISK_DIR");
    std::string documents;
    if (small && *small) {
        documents = std::string(small) + "/documents-" + std::to_string(::getpid());
        std::filesystem::create_directories(documents);
    }
    QueueServer& server = startServer({.rate = 0, .videoBytes = 4'000'000});
    startApp(server, {1280, 800}, documents);
    std::optional<FileSizeLimit> limit;
    if (documents.empty()) {
        limit.emplace(1'000'000);
        ASSERT_TRUE(limit->set());
        app->ctx().downloadQueue->setFreeSpace([](const std::string&) { return std::optional<std::uintmax_t>(4096); });
    }
    pressDownload(*app, ids[0]);
    pressDownload(*app, ids[1]);
    ASSERT_TRUE(settle(*app, [&] { return idle(); }));
    limit.reset();
    EXPECT_GE(alertsShown(*app, 16, 17), 1);
    EXPECT_EQ(alertsShown(*app, 3, 4), 0);
    EXPECT_EQ(alertsShown(*app, 1, 2), 0);
    for (int n : {0, 1}) {
        SCOPED_TRACE(ids[n]);
        EXPECT_FALSE(fileExists(*app, file(n)));
        EXPECT_FALSE(fileExists(*app, file(n) + ".part"));
        EXPECT_FALSE(recordOf(*app, ids[n]).is_downloaded);
        ASSERT_TRUE(storedFlags(*app, ids[n]));
        EXPECT_FALSE(storedFlags(*app, ids[n])->is_downloaded);
    }
    EXPECT_EQ(nlohmann::json::parse(read("lumetta.settings"), nullptr, false).size(), 6u);
    app.reset();
    if (!documents.empty()) std::filesystem::remove_all(documents);
}

} // namespace
