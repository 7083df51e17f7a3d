// Episodes whose ids hold blanks, Cyrillic letters or "#-" on the road a user takes, on every
// profile: the catalogue's tile under the id, the card, the download with its "#-" label, the
// film under its encoded file name, the favourite marks named after the id, My cartoons and the
// deletion. The names the screens compose from an id all reach the right record.
#include <filesystem>

#include <gtest/gtest.h>

#include "ContentServer.h"
#include "QueueTestSupport.h"
#include "library/Library.h"
#include "screens/PageStore.h"
#include "shell/EpisodeFileNames.h"
#include "shell/EpisodeRecord.h"

namespace {

using namespace queue_test;
using platform::headless::FakeAnswer;

const char* const kBase = "http://content.test";
const char* const kProbe = "http://probe.test/";

struct Profile {
    int screenLong, screenShort;
};

lumetta::EpisodeRecord stored(const std::string& id, int pk) {
    lumetta::EpisodeRecord r;
    r.id = id;
    r.pk = pk;
    const auto names = lumetta::episodeFileNames(id, "ru");
    r.thumbnail = names.thumbnail;
    r.screenshot = names.screenshot;
    r.videoFile = names.video;
    r.header = "Серия " + std::to_string(pk);
    r.text = "Описание";
    return r;
}

TEST(OddIds, TakeTheWholeRoadFromTheCatalogueToTheDeletion) {
    const std::string longId = std::string(150, 'l'); // its names are past the 100 bytes of old
    const std::vector<std::string> ids = {"episode 8", "серия_7", "#-x", longId};
    for (const Profile p : {Profile{1280, 800}, Profile{854, 480}, Profile{800, 480}}) {
        SCOPED_TRACE(p.screenLong);
        lumetta::Settings settings;
        settings.serverBase = kBase;
        settings.probeLink = kProbe;
        AppHarness app({.screenLong = p.screenLong, .screenShort = p.screenShort, .settings = settings});
        nlohmann::json library = nlohmann::json::array();
        const std::string png = lumetta::testing::pngBytes();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto record = stored(ids[i], static_cast<int>(i) + 1);
            library.push_back(record.toJson());
            app.writeStoredFile(record.thumbnail, png);
            app.writeStoredFile(record.screenshot, png);
        }
        app.writeStoredFile("lumetta.settings", library.dump());
        // The badges a first start would have copied.
        for (const char* badge : {"love", "pick", "new"})
            app.writeStoredFile(std::string("lumetta.ru.") + badge + ".png",
                                lumetta::testing::readBytes(AppHarness::resourcesDir() + "/800x480/ru/forcopy/" + badge + ".res"));
        app.fakeHttp().answer(kProbe, {.status = 200});
        app.fakeHttp().answer(std::string(kBase) + "/lumetta/", {.status = 200, .body = "[]"});
        app.fakeHttp().answer(std::string(kBase) + "/lumetta/1/video/", {.body = "film one", .delayMs = 2000, .progressSteps = 3});
        app.fakeHttp().answer(std::string(kBase) + "/lumetta/2/video/", {.body = "film two", .delayMs = 300, .progressSteps = 3});
        app.start();
        app.advance(3500); // the home screen, and the start's update found nothing new
        ASSERT_FALSE(app.containsText("не используется"));

        // A long id's card shows its picture, not the frame of a missing one.
        app.ctx().dispatcher->rebuild(longId);
        app.advance(100);
        EXPECT_EQ(app.ctx().current_id, longId);
        EXPECT_TRUE(app.find("screenshot"));
        EXPECT_FALSE(app.find("screenshot_placeholder"));
        app.ctx().dispatcher->startMainPage();
        app.advance(100);

        // The catalogue: every id a tile; the first one's card, its download, and the label of
        // the running download on the catalogue.
        ASSERT_TRUE(app.tap("store"));
        app.advance(lumetta::PageStore::kFillDelayMs + 100);
        for (const auto& id : ids) EXPECT_TRUE(app.find(id)) << id;
        ASSERT_TRUE(app.tap("episode 8"));
        app.advance(1000);
        EXPECT_EQ(app.ctx().current_id, "episode 8");
        ASSERT_TRUE(app.tap("download"));
        app.advance(100);
        app.key("back");
        app.advance(600 + lumetta::PageStore::kFillDelayMs);
        EXPECT_TRUE(app.find("#-episode 8")) << "the progress label of the download";
        app.advance(2500);
        ASSERT_TRUE(recordOf(app, "episode 8").is_downloaded);
        EXPECT_TRUE(fileExists(app, "episode%208.ru.mp4"));

        // The next one, now first in the catalogue, downloaded and watched from its card.
        ASSERT_TRUE(app.tap("серия_7"));
        app.advance(1000);
        ASSERT_TRUE(app.tap("download"));
        app.advance(2500);
        ASSERT_TRUE(recordOf(app, "серия_7").is_downloaded);
        ASSERT_TRUE(app.tap("watch"));
        ASSERT_FALSE(app.backend().video().played().empty());
        EXPECT_EQ(app.backend().video().played().back(), documentsPath(app, "%D1%81%D0%B5%D1%80%D0%B8%D1%8F_7.ru.mp4"));
        app.backend().video().end();
        app.advance(100);

        // My cartoons, the first one's card, and its favourite marks named after the id.
        app.key("back");
        app.advance(1100);
        EXPECT_EQ(app.ctx().location, "back_button-m");
        EXPECT_TRUE(app.find("серия_7"));
        ASSERT_TRUE(app.tap("episode 8"));
        app.advance(1000);
        ASSERT_TRUE(app.tap("favourite_of-episode 8"));
        ASSERT_TRUE(app.openAlert());
        app.answerAlert(1);
        app.advance(1000);
        EXPECT_TRUE(recordOf(app, "episode 8").is_favourite);
        EXPECT_TRUE(app.find("favourite_on-episode 8"));
        app.key("back");
        app.advance(1100);
        ASSERT_TRUE(app.find("episode 8#1"));
        EXPECT_DOUBLE_EQ(app.find("episode 8#1")->alpha(), 1);

        // The deletion from its card.
        ASSERT_TRUE(app.tap("episode 8"));
        app.advance(1000);
        ASSERT_TRUE(app.tap("delete"));
        app.answerAlert(1);
        app.advance(700);
        EXPECT_FALSE(fileExists(app, "episode%208.ru.mp4"));
        EXPECT_FALSE(recordOf(app, "episode 8").is_downloaded);
        EXPECT_FALSE(recordOf(app, "episode 8").is_favourite);
        EXPECT_TRUE(app.containsLine("episode%208.ru.mp4 успешно удален"));
    }
}

} // namespace
