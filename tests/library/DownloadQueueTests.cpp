// The download queue on the scripted client: order, probes, the progress text, and every way a
// download can end, with what it leaves on disk and in the stored library.
#include <gtest/gtest.h>

#include "QueueTestSupport.h"

namespace {

using namespace queue_test;
using lumetta::DownloadEvent;
using lumetta::DownloadQueue;
using lumetta::QueueEntry;
using platform::headless::FakeAnswer;

const char* const kBase = "http://content.test";
const char* const kProbe = "http://probe.test/";

lumetta::Settings fakeSettings() {
    lumetta::Settings s;
    s.serverBase = kBase;
    s.probeLink = kProbe;
    return s;
}

std::string videoUrl(const std::string& pk) { return std::string(kBase) + "/lumetta/" + pk + "/video/"; }

class QueueOnFake : public ::testing::Test {
protected:
    QueueOnFake() : app({.settings = fakeSettings()}) {
        app.fakeHttp().answer(kProbe, {.status = 200, .delayMs = 50});
        app.fakeHttp().answer(std::string(kBase) + "/lumetta/", {.status = 200, .body = "[]"});
        app.start();
        app.advance(1100);
        for (int i = 1; i <= 3; ++i) ids.push_back(seededId(app, i));
    }

    void video(int pk, FakeAnswer answer) { app.fakeHttp().answer(videoUrl(std::to_string(pk)), std::move(answer)); }
    std::string file(int n) { return recordOf(app, ids[n]).videoFile; }
    std::string body(int n) { return patternBytes(3000 + 100 * n, n); }
    std::string read(const std::string& name) { return app.readStoredFile(name).value_or("<none>"); }

    AppHarness app;
    std::vector<std::string> ids; // the seeded episodes 1 to 3, whose pk are 1 to 3
};

TEST_F(QueueOnFake, ThreeEpisodesDownloadInRequestOrder) {
    for (int n = 0; n < 3; ++n) video(n + 1, {.body = body(n), .delayMs = 400, .progressSteps = 4});
    for (int n = 0; n < 3; ++n) pressDownload(app, ids[n]);
    app.advance(100);
    // Every probe answered: all three are marked, the head downloads, the others wait.
    auto& ctx = app.ctx();
    ASSERT_EQ(ctx.list.size(), 3u);
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(recordOf(app, ids[n]).now_downloading) << n;
    EXPECT_TRUE(ctx.now_downloading);
    EXPECT_TRUE(ctx.needUpdatePage);
    EXPECT_TRUE(app.containsLine("в очередь поставлен: " + ids[2]));
    EXPECT_EQ(app.fakeHttp().requestsTo(std::string(kBase) + "/lumetta/1/").size(), 1u);
    EXPECT_TRUE(app.fakeHttp().requestsTo(std::string(kBase) + "/lumetta/2/").empty());

    app.advance(1500);
    EXPECT_TRUE(ctx.list.empty());
    EXPECT_FALSE(ctx.now_downloading);
    int previous = -1;
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(ids[n]);
        const int started = lineIndex(app, "начало скачивания: " + ids[n]);
        const int ended = lineIndex(app, "скачанo: " + ids[n]);
        EXPECT_GT(started, previous);
        EXPECT_GT(ended, started);
        previous = ended;
        const auto& r = recordOf(app, ids[n]);
        EXPECT_TRUE(r.is_downloaded);
        EXPECT_FALSE(r.now_downloading);
        EXPECT_EQ(read(file(n)), body(n));
        EXPECT_FALSE(fileExists(app, DownloadQueue::partialFileName(r)));
        const auto stored = storedFlags(app, ids[n]);
        ASSERT_TRUE(stored);
        EXPECT_TRUE(stored->is_downloaded);
        EXPECT_FALSE(stored->now_downloading);
    }
    // Each video went to the backup exclusion (worked off by the saves' runs).
    app.advance(1000);
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(app.containsLine("OK:  " + file(n))) << n;
    EXPECT_EQ(alertsShown(app, 3, 4) + alertsShown(app, 1, 2), 0);
}

TEST_F(QueueOnFake, HeadProgressIsInItsEntryWhileTheOthersWait) {
    video(1, {.body = std::string(2'000'000, 'a'), .delayMs = 400, .progressSteps = 4});
    video(2, {.body = "b"});
    pressDownload(app, ids[0]);
    pressDownload(app, ids[1]);
    app.advance(90); // the probe's answer at 50 ms starts the download; its first event follows
    const auto& list = app.ctx().list;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].progress.text, "Загружено:  0 из 2 Мб");
    app.advance(210); // two of four steps: 1,000,000 of 2,000,000
    EXPECT_EQ(list[0].progress.text, "Загружено:  1 из 2 Мб");
    EXPECT_EQ(list[0].progress.percent, 50);
    EXPECT_EQ(list[1].progress.text, "");
    EXPECT_EQ(list[1].progress.percent, 0);
}

TEST_F(QueueOnFake, ProgressTextAndPercentFollowTheBytes) {
    struct Case {
        std::int64_t done, expected;
        const char* text;
        double percent;
    };
    const Case cases[] = {
        {52'400'000, 158'000'000, "Загружено:  52 из 158 Мб", 33},
        {0, 158'000'000, "Загружено:  0 из 158 Мб", 0},
        {1'500'000, 3'000'000, "Загружено:  2 из 3 Мб", 50},     // halves go upwards
        {1'499'999, 2'999'999, "Загружено:  1 из 3 Мб", 50},
        {995'000, 1'000'000, "Загружено:  1 из 1 Мб", 100},      // 99.5 rounds up
        {158'000'000, 158'000'000, "Загружено:  158 из 158 Мб", 100},
        // No size from the server: the megabytes so far, the percent as it was (33 from above).
        {7'600'000, -1, "Загружено:  8 Мб", 100},
        {7'400'000, 0, "Загружено:  7 Мб", 100},
    };
    auto& ctx = app.ctx();
    ctx.list.push_back(QueueEntry{.id = ids[0], .link = videoUrl("1"), .file = file(0), .progress = {}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ctx.needUpdatePage = false;
        ctx.downloadQueue->onDownloadEvent(
            {.phase = DownloadEvent::Phase::Progress, .bytesExpected = c.expected, .bytesTransferred = c.done});
        EXPECT_EQ(ctx.list[0].progress.text, c.text);
        EXPECT_EQ(ctx.list[0].progress.percent, c.percent);
        EXPECT_FALSE(ctx.needUpdatePage);
    }
}

TEST_F(QueueOnFake, SameEpisodeTwiceGivesOneEntryAndTwoProbes) {
    video(1, {.body = body(0), .delayMs = 300});
    pressDownload(app, ids[0]);
    pressDownload(app, ids[0]);
    EXPECT_EQ(app.ctx().list.size(), 1u);
    app.advance(100);
    EXPECT_EQ(app.fakeHttp().requestsTo(kProbe).size(), 2u);
    EXPECT_EQ(app.fakeHttp().requestsTo(videoUrl("1")).size(), 1u);
    EXPECT_EQ(app.countLines("начало скачивания: " + ids[0]), 1u);
    EXPECT_EQ(app.countLines("в очередь поставлен: " + ids[0]), 1u);
    app.advance(500);
    EXPECT_TRUE(recordOf(app, ids[0]).is_downloaded);
}

TEST_F(QueueOnFake, FailedProbeAlertsOnceAndALaterProbeStartsEveryone) {
    app.fakeHttp().answer(kProbe, {.networkError = true, .delayMs = 50});
    video(1, {.body = body(0), .delayMs = 100});
    video(2, {.body = body(1), .delayMs = 100});
    pressDownload(app, ids[0]);
    pressDownload(app, ids[0]); // the same burst: one alert for both probes
    app.advance(100);
    EXPECT_EQ(alertsShown(app, 18, 19), 1);
    EXPECT_FALSE(app.ctx().first_popup);
    ASSERT_EQ(app.ctx().list.size(), 1u);
    EXPECT_FALSE(recordOf(app, ids[0]).now_downloading);
    EXPECT_TRUE(app.fakeHttp().requestsTo(videoUrl("1")).empty());
    app.dismissAlert();

    app.fakeHttp().answer(kProbe, {.status = 204, .delayMs = 50}); // any answer is reachable
    pressDownload(app, ids[1]);
    app.advance(100);
    EXPECT_TRUE(recordOf(app, ids[0]).now_downloading);
    EXPECT_TRUE(recordOf(app, ids[1]).now_downloading);
    app.advance(400);
    EXPECT_LT(lineIndex(app, "скачанo: " + ids[0]), lineIndex(app, "скачанo: " + ids[1]));
    EXPECT_TRUE(recordOf(app, ids[1]).is_downloaded);
    EXPECT_EQ(alertsShown(app, 18, 19), 1);
}

TEST_F(QueueOnFake, NetworkErrorDuringTheSecondDropsTheRestAndKeepsTheFirst) {
    video(1, {.body = body(0), .delayMs = 100});
    video(2, {.body = body(1), .delayMs = 100, .cutAfterBytes = 1000});
    video(3, {.body = body(2), .delayMs = 100});
    for (int n = 0; n < 3; ++n) pressDownload(app, ids[n]);
    app.advance(600); // the cut comes at about 300 ms, before the open card's first tick takes the flag
    auto& ctx = app.ctx();
    EXPECT_TRUE(app.containsLine("Network error - download failed"));
    EXPECT_EQ(alertsShown(app, 1, 2), 1);
    EXPECT_TRUE(ctx.list.empty());
    EXPECT_FALSE(ctx.now_downloading);
    EXPECT_TRUE(ctx.needUpdatePage);
    EXPECT_TRUE(recordOf(app, ids[0]).is_downloaded);
    for (int n : {1, 2}) {
        EXPECT_FALSE(recordOf(app, ids[n]).now_downloading);
        EXPECT_FALSE(recordOf(app, ids[n]).is_downloaded);
        EXPECT_FALSE(fileExists(app, file(n)));
    }
    EXPECT_TRUE(app.fakeHttp().requestsTo(videoUrl("3")).empty());
    // The cut download keeps what came, for a resume.
    EXPECT_EQ(read(file(1) + ".part"), body(1).substr(0, 1000));
}

TEST_F(QueueOnFake, CutDownloadResumesWithARangeAndEndsByteIdentical) {
    video(1, {.body = body(0), .delayMs = 100, .cutAfterBytes = 1234});
    pressDownload(app, ids[0]);
    app.advance(500);
    ASSERT_EQ(read(file(0) + ".part"), body(0).substr(0, 1234));
    app.dismissAlert();

    video(1, {.body = body(0), .delayMs = 100, .progressSteps = 2});
    pressDownload(app, ids[0]);
    app.advance(90);
    const auto& entry = app.ctx().list.at(0);
    EXPECT_EQ(entry.progress.percent, 41); // began at the 1234 bytes there of 3000
    app.advance(400);
    const auto requests = app.fakeHttp().requestsTo(videoUrl("1"));
    ASSERT_EQ(requests.size(), 2u);
    const auto& headers = requests[1].request.headers;
    EXPECT_NE(std::find(headers.begin(), headers.end(), std::pair<std::string, std::string>{"Range", "bytes=1234-"}),
              headers.end());
    EXPECT_EQ(read(file(0)), body(0));
    EXPECT_FALSE(fileExists(app, file(0) + ".part"));
    EXPECT_TRUE(recordOf(app, ids[0]).is_downloaded);
}

// However a download ends short of the whole video, the episode's file name never holds it.
TEST_F(QueueOnFake, AFailedOrWrongSizedDownloadIsNeverPromoted) {
    struct Case {
        const char* name;
        FakeAnswer answer;
        std::optional<std::string> partBefore;
        bool keepsPart;
    };
    const Case cases[] = {
        {"404", {.status = 404, .body = "Not found"}, std::nullopt, false},
        {"500 with an old part", {.status = 500, .body = "oops"}, std::string("abc"), false},
        {"announced longer than sent", {.body = "short", .announcedSize = 9000}, std::nullopt, false},
        {"announced shorter than sent", {.body = std::string(100, 'x'), .announcedSize = 50}, std::nullopt, false},
        {"cut", {.body = std::string(100, 'x'), .cutAfterBytes = 10}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(documentsPath(app, file(0) + ".part"));
        if (c.partBefore) app.writeStoredFile(file(0) + ".part", *c.partBefore);
        video(1, c.answer);
        pressDownload(app, ids[0]);
        app.advance(300);
        app.dismissAlert();
        EXPECT_FALSE(fileExists(app, file(0)));
        EXPECT_EQ(fileExists(app, file(0) + ".part"), c.keepsPart);
        EXPECT_FALSE(recordOf(app, ids[0]).is_downloaded);
        EXPECT_FALSE(recordOf(app, ids[0]).now_downloading);
        EXPECT_FALSE(app.ctx().now_downloading);
        EXPECT_TRUE(app.ctx().list.empty());
    }
}

// A catalogue update during a download may move the episode to another key, whose video has
// another size (the phones' seeded keys name the tablet's renditions until the first update).
// The file that arrives is the one its own address names, and is checked against that one's size.
TEST_F(QueueOnFake, AVideoIsCheckedAgainstTheKeyItWasAskedFor) {
    video(1, {.body = body(0), .delayMs = 300, .progressSteps = 3});
    app.ctx().findEpisode(ids[0])->size_bytes = static_cast<std::int64_t>(body(0).size());
    pressDownload(app, ids[0]);
    app.advance(150);
    ASSERT_TRUE(app.ctx().now_downloading);
    // What the update does to a known episode: the server's new key and that video's size.
    auto& record = *app.ctx().findEpisode(ids[0]);
    record.pk = 201;
    record.size_bytes = static_cast<std::int64_t>(body(0).size()) + 414;
    app.advance(400);
    EXPECT_TRUE(recordOf(app, ids[0]).is_downloaded);
    EXPECT_EQ(read(file(0)), body(0));
    EXPECT_EQ(alertsShown(app, 3, 4), 0);
}

TEST_F(QueueOnFake, AnErrorStatusDropsOnlyTheHeadAndTheNextStarts) {
    video(1, {.status = 404, .body = "Not found", .delayMs = 100});
    video(2, {.body = body(1), .delayMs = 100});
    pressDownload(app, ids[0]);
    pressDownload(app, ids[1]);
    app.advance(150);
    EXPECT_EQ(alertsShown(app, 3, 4), 1);
    ASSERT_EQ(app.ctx().list.size(), 1u);
    EXPECT_EQ(app.ctx().list[0].id, ids[1]);
    EXPECT_TRUE(app.ctx().now_downloading);
    const auto stored = storedFlags(app, ids[0]);
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->is_downloaded || stored->now_downloading);
    app.advance(200);
    EXPECT_TRUE(recordOf(app, ids[1]).is_downloaded);
    EXPECT_EQ(read(file(1)), body(1));
    EXPECT_FALSE(app.ctx().now_downloading);
    EXPECT_FALSE(recordOf(app, ids[0]).is_downloaded);
}

TEST_F(QueueOnFake, ADownloadWithoutASizeIsTakenWhole) {
    video(1, {.body = std::string(2'600'000, 'z'), .delayMs = 100, .progressSteps = 1, .announcedSize = -1});
    pressDownload(app, ids[0]);
    app.advance(90);
    ASSERT_EQ(app.ctx().list.size(), 1u);
    EXPECT_EQ(app.ctx().list[0].progress.text, "Загружено:  0 Мб");
    EXPECT_EQ(app.ctx().list[0].progress.percent, 0);
    app.advance(200);
    EXPECT_TRUE(recordOf(app, ids[0]).is_downloaded);
    EXPECT_EQ(read(file(0)).size(), 2'600'000u);
}

TEST_F(QueueOnFake, APartTheServerCannotContinueIsDroppedAndTheVideoFetchedAnew) {
    app.writeStoredFile(file(0) + ".part", body(0) + "extra"); // longer than the video: 416
    video(1, {.body = body(0), .delayMs = 100});
    pressDownload(app, ids[0]);
    app.advance(500);
    EXPECT_EQ(app.fakeHttp().requestsTo(videoUrl("1")).size(), 2u);
    EXPECT_EQ(read(file(0)), body(0));
    EXPECT_TRUE(recordOf(app, ids[0]).is_downloaded);
    EXPECT_EQ(alertsShown(app, 3, 4), 0);
}

TEST_F(QueueOnFake, AFullDiskEndsTheDownloadAsFailedAndTheNextStarts) {
    app.ctx().downloadQueue->setFreeSpace([](const std::string&) { return std::optional<std::uintmax_t>(4096); });
    video(1, {.body = std::string(50'000, 'x'), .delayMs = 100, .progressSteps = 2, .cutAfterBytes = 30'000});
    video(2, {.body = body(1), .delayMs = 100});
    pressDownload(app, ids[0]);
    pressDownload(app, ids[1]);
    app.advance(150);
    // In its own words, not the server's.
    EXPECT_EQ(alertsShown(app, 16, 17), 1);
    EXPECT_EQ(alertsShown(app, 3, 4), 0);
    EXPECT_EQ(alertsShown(app, 1, 2), 0);
    ASSERT_TRUE(app.openAlert());
    EXPECT_EQ(app.openAlert()->title(), "Не хватает места");
    EXPECT_EQ(app.openAlert()->buttons(), std::vector<std::string>{"OK"});
    EXPECT_FALSE(fileExists(app, file(0) + ".part"));
    EXPECT_FALSE(fileExists(app, file(0)));
    // Neither the record nor the saved library takes the cut download for a finished one.
    EXPECT_FALSE(recordOf(app, ids[0]).is_downloaded);
    EXPECT_FALSE(recordOf(app, ids[0]).now_downloading);
    ASSERT_TRUE(storedFlags(app, ids[0]));
    EXPECT_FALSE(storedFlags(app, ids[0])->is_downloaded);
    ASSERT_EQ(app.ctx().list.size(), 1u);
    app.advance(200);
    EXPECT_TRUE(recordOf(app, ids[1]).is_downloaded);
    // The library survived whole.
    ASSERT_TRUE(storedFlags(app, ids[1]));
    EXPECT_TRUE(storedFlags(app, ids[1])->is_downloaded);
    EXPECT_EQ(nlohmann::json::parse(read("lumetta.settings"), nullptr, false).size(), 6u);
}

// A cut download is a full disk when less room is left than the rest of the video needs, and
// never less than 1 MB when the server gave no size (the rest is then unknown): a full disk
// drops the ".part" with the "no room" alert (Не хватает места), anything else keeps it for a resume.
TEST(QueueFreeSpace, ACutDownloadIsAFullDiskOnlyWhenTheRestCannotFit) {
    struct Case {
        const char* what;
        std::optional<std::int64_t> announced; // none: the body's own size
        std::uintmax_t free;
        bool fullDisk;
    };
    const Case cases[] = {
        {"no size, a byte under 1 MB left", -1, 999'999, true},
        {"no size, 1 MB left", -1, 1'000'000, false},
        {"2 MB to come, a byte less left", std::nullopt, 1'999'999, true},
        {"2 MB to come, 2 MB left", std::nullopt, 2'000'000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AppHarness app({.settings = fakeSettings()});
        app.fakeHttp().answer(kProbe, {.status = 200, .delayMs = 50});
        app.fakeHttp().answer(std::string(kBase) + "/lumetta/", {.status = 200, .body = "[]"});
        app.start();
        app.advance(1100);
        const std::string id = seededId(app, 1);
        app.ctx().downloadQueue->setFreeSpace([&c](const std::string&) { return std::optional<std::uintmax_t>(c.free); });
        app.fakeHttp().answer(videoUrl("1"), {.body = std::string(3'000'000, 'v'), .delayMs = 100, .progressSteps = 1,
                                              .announcedSize = c.announced, .cutAfterBytes = 1'000'000});
        pressDownload(app, id);
        app.advance(400);
        EXPECT_EQ(alertsShown(app, 16, 17), c.fullDisk ? 1 : 0);
        EXPECT_EQ(alertsShown(app, 1, 2), c.fullDisk ? 0 : 1);
        EXPECT_EQ(fileExists(app, recordOf(app, id).videoFile + ".part"), !c.fullDisk);
        EXPECT_FALSE(recordOf(app, id).is_downloaded);
    }
}

TEST_F(QueueOnFake, ServerKeyGoesIntoTheAddressAsOnePathSegment) {
    auto& record = *app.ctx().findEpisode(ids[0]);
    record.pk = "a/../b?x=1 #";
    pressDownload(app, ids[0]);
    ASSERT_EQ(app.ctx().list.size(), 1u);
    EXPECT_EQ(app.ctx().list[0].link, std::string(kBase) + "/lumetta/a%2F..%2Fb%3Fx%3D1%20%23/video/");
    record.pk = 42;
    pressDownload(app, ids[1]);
    EXPECT_EQ(app.ctx().list.at(1).link, std::string(kBase) + "/lumetta/2/video/");
}

TEST_F(QueueOnFake, RequestsThatCannotBeQueuedStartNothing) {
    auto& ctx = app.ctx();
    ctx.findEpisode(ids[0])->videoFile = "../lumetta.settings";
    ctx.findEpisode(ids[1])->videoFile = "";
    pressDownload(app, ids[0]);
    pressDownload(app, ids[1]);
    EXPECT_TRUE(ctx.list.empty());
    app.advance(100);
    // The probes still ran (the queue may hold others); with nothing queued there is nothing to do.
    EXPECT_EQ(app.countLines("нечего скачивать"), 2u);
    EXPECT_EQ(app.countLines("список загрузок пуст"), 2u);
    EXPECT_FALSE(ctx.now_downloading);
    EXPECT_TRUE(app.containsText("недопустимо"));

    const auto probes = app.fakeHttp().requestsTo(kProbe).size();
    ctx.downloadQueue->queueDownload("no such episode");
    app.advance(100);
    EXPECT_EQ(app.fakeHttp().requestsTo(kProbe).size(), probes);
}

// The module goes away with the app; a probe or a download still out must not call back into it.
TEST_F(QueueOnFake, AQueueThatIsGoneHearsNothingFromItsTransfers) {
    video(1, {.body = body(0), .delayMs = 200, .progressSteps = 2});
    pressDownload(app, ids[0]);  // its probe answers at 50 ms, then the download runs
    app.advance(100);
    pressDownload(app, ids[1]);  // a second probe still out
    auto& ctx = app.ctx();
    auto& owner = app.app().modules().downloadQueue;
    ctx.downloadQueue = nullptr;
    owner.reset();
    app.advance(1000);
    EXPECT_FALSE(app.containsLine("скачанo: " + ids[0]));
    EXPECT_FALSE(app.containsLine("в очередь поставлен: " + ids[1]));
    EXPECT_EQ(app.fakeHttp().inFlight(), 0);
    owner = std::make_unique<DownloadQueue>(ctx);
    ctx.downloadQueue = owner.get();
}

} // namespace
