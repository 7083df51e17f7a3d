// The whole app on the real client against a server of the test's own whose lists, pictures
// and texts are far past any sensible size or shape: pictures of 30000 x 30000 pixels or too
// many bytes, lists of thousands of entries or nested a hundred thousand deep, texts of
// sixty thousand words. Each bound holds: the picture counts as not arrived, the list is
// taken up to its bound, the text is cut, and the app goes on.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "AppHarness.h"
#include "LocalServer.h"
#include "library/CatalogueUpdate.h"
#include "outreach/Reklama.h"
#include "screens/PageMoreGames.h"
#include "screens/ScreensContext.h"
#include "shell/Texts.h"

namespace {

using lumetta::testing::AppHarness;

// A PNG whose header says 30000 x 30000: a few dozen bytes that would decode into 3.6 GB.
std::string hugePngHeader() {
    // These are the eight signature bytes a PNG opens with. The checks that follow then see a PNG
    // and have to refuse it for its size, not for its type.
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // Appends a number with its highest byte first, as PNG stores integers: 30000 is 0x7530 and
    // goes out as 00 00 75 30.
    const auto be32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((v >> shift) & 0xFF));
    };
    // The length of the IHDR data: 4 bytes of width, 4 of height and the 5 single-byte fields
    // added below.
    be32(13);
    png += "IHDR";
    be32(30000);
    be32(30000);
    // Eight bits a channel and colour type 6 (RGBA) make 4 bytes a pixel, and 30000 x 30000 x 4 is
    // 3.6 GB. The explicit length 5 is needed because the literal holds zero bytes, at which a
    // plain conversion would stop after two.
    png += std::string("\x08\x06\x00\x00\x00", 5);
    be32(0); // the CRC is never looked at before the size is judged
    png += std::string(64, '\0');
    return png;
}

// A real PNG of the given size, as the server's pictures are.
std::string smallPng(int w, int h) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 80, 40, 255));
    // The process id keeps test programs running side by side off each other's file. Calls within
    // one process share the path, so they must not overlap.
    const auto path = std::filesystem::temp_directory_path() / ("lumetta-bounds-" + std::to_string(::getpid()) + ".png");
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

// Each group of five words is one of 23 bytes and four of 11, together 67, so 60000 words make
// 804,000 bytes. Two-byte letters mixed with one-byte spaces put a limit of 1024 inside a letter:
// fifteen groups end at 1005, nine more letters at 1023, and the tenth would be split. A cut by
// bytes alone is therefore caught by wholeCharacters.
std::string manyWords(std::size_t words) {
    std::string text;
    for (std::size_t i = 0; i < words; ++i) text += i % 5 ? "слово " : "приключение ";
    return text;
}

// Whether the text is whole UTF-8 characters (no sequence cut in two).
bool wholeCharacters(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte tells how long the character is. 0 stands for a byte that cannot begin
        // one, such as a continuation byte left over from a cut.
        const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        // Catches a text that ends inside a character: a last byte of 0xD0 announces two bytes
        // where only one is left.
        if (n == 0 || i + n > text.size()) return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

// Serves the lists and pictures held in its members and runs the whole app against them. The
// handlers read the members at the time of each request, on the server's threads, so a test sets
// the plain strings before startApp or after settle has drained the requests. What changes or is
// counted while requests run is atomic.
class AgainstAnOversizedServer : public ::testing::Test {
protected:
    AgainstAnOversizedServer() {
        server.http.Get("/probe", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        server.http.Get("/lumetta/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(catalogue, "application/json");
        });
        server.http.Get("/ads/android/lumetta/", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(ads, "application/json");
        });
        server.http.Get("/moregames", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(moreGames, "application/json");
        });
        server.http.Get(R"(/lumetta/(\d+)/(thumbnail|screenshot))", [this](const httplib::Request& req, httplib::Response& res) {
            // Slot 0 counts thumbnails and slot 1 screenshots, so the retries of one kind can be
            // told from the other.
            ++pictureRequests[req.matches[2] == "thumbnail" ? 0 : 1];
            res.set_content(req.matches[2] == "thumbnail" ? thumbnail : screenshot, "image/png");
        });
        server.http.Get(R"(/moregames/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            // Keeps the highest number of requests ever handled at once. A failed exchange reloads
            // `seen`, so the loop ends as soon as another thread has noted as many: with now 3 and
            // seen 2, a thread that stored 4 meanwhile leaves nothing to do.
            const int now = ++inFlight;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(15)); // long enough to overlap
            ++gamePictures;
            // Only game 5 gets the oversized picture, and only until the test sets fifthFixed.
            const bool refused = req.matches[1] == "5" && !fifthFixed;
            res.set_content(refused ? hugePngHeader() : gamePicture, "image/png");
            // The count drops before the library sends the reply, so a client that asks for its
            // next picture on receiving this one is not counted twice.
            --inFlight;
        });
        EXPECT_TRUE(server.start());
    }

    // The two addresses are set last and replace whatever the caller passed; the other settings,
    // such as pictureMaxBytes, stay as given. A second call puts a new app in place of the former
    // one, with the same server behind it.
    void startApp(lumetta::Settings settings = {}) {
        settings.serverBase = server.url("");
        settings.probeLink = server.url("/probe");
        app = std::make_unique<AppHarness>(lumetta::testing::HarnessOptions{.realHttp = true, .settings = settings});
        app->start();
    }
    // Frames with short real pauses until nothing is in flight (bounded).
    void settle() {
        for (int i = 0; i < 3000; ++i) {
            app->advance(17);
            // The early frames never end the wait, as the app may not have sent its request yet:
            // the soonest return is after 12 frames, 204 ms on the app's clock. If all 3000 frames
            // pass it returns just the same, and the test's own checks have to fail.
            if (i > 10 && app->net().inFlight() == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::string alertText(int n) { return app->ctx().T->text("m_alerts", "ru", n); }

    std::string catalogue = "[]";
    std::string ads = "[]";
    std::string moreGames = "[]";
    std::string thumbnail = hugePngHeader();
    // Made once: the server answers on several threads.
    const std::string screenshot = smallPng(40, 30);
    const std::string gamePicture = smallPng(120, 80);
    std::atomic<int> pictureRequests[2]{0, 0};
    std::atomic<int> inFlight{0}, most{0}, gamePictures{0};
    std::atomic<bool> fifthFixed{false};
    // Declared after the strings and counters and before the app, so destruction runs the other
    // way: the app goes first, then the server, and last the members its handlers use.
    LocalServer server;
    std::unique_ptr<AppHarness> app;
};

// Three thumbnails are refused for three different reasons, and each must end the same way: three
// tries, no episode and no file left, while the valid screenshot is kept.
TEST_F(AgainstAnOversizedServer, APictureOverTheBoundsIsOneThatDidNotArrive) {
    catalogue = R"([{"id":"big_one","language":"ru","device":"iPad","pk":900,"title":"Т","description":"О"}])";
    struct Case {
        const char* what;
        std::string thumbnail;
        lumetta::Settings settings;
        const char* line;
    };
    lumetta::Settings fewBytes;
    // The padded thumbnail is over this limit through its 8000 added bytes alone, whatever the
    // picture compresses to. The same picture without them is the screenshot, which has to pass.
    fewBytes.pictureMaxBytes = 4096;
    const Case cases[] = {
        {"too many pixels", hugePngHeader(), {}, "(30000x30000 пикселей, предел 4096x4096)"},
        {"too many bytes", smallPng(40, 30) + std::string(8000, '\0'), fewBytes, "Network error! Failed: "},
        {"no PNG and no JPEG", "GIF89a" + std::string(100, '\0'), {}, "не PNG и не JPEG"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        thumbnail = c.thumbnail;
        // The server outlives each case, so without this the second case would count six requests.
        pictureRequests[0] = 0;
        startApp(c.settings);
        app->advance(3100);
        settle();
        ASSERT_TRUE(app->openAlert());
        EXPECT_EQ(app->openAlert()->title(), alertText(11));
        app->answerAlert(1);
        settle();
        EXPECT_TRUE(app->containsText(c.line));
        EXPECT_EQ(pictureRequests[0].load(), 3) << "tried three times, as a picture that did not arrive";
        EXPECT_FALSE(app->ctx().findEpisode("big_one")) << "the episode waits for the next update";
        EXPECT_FALSE(app->readStoredFile("big_one.ru.thumbnail.png"));
        EXPECT_FALSE(app->readStoredFile("big_one.ru.thumbnail.png.download"));
        EXPECT_TRUE(app->readStoredFile("big_one.ru.screenshot.png")) << "the other picture is kept for the next update";
    }
}

// The long title and the long description sit in different entries, 0 and 1, so each field's cut
// is checked by itself. Of 1500 entries 1000 are offered and 500 are left for later.
TEST_F(AgainstAnOversizedServer, AHugeCatalogueIsOfferedAThousandAtATimeWithItsTextsCut) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 1500; ++i)
        list.push_back({{"id", "ep" + std::to_string(i)}, {"language", "ru"}, {"device", "iPad"}, {"pk", 1000 + i},
                        {"title", i == 0 ? manyWords(60000) : "Серия"}, {"description", i == 1 ? manyWords(60000) : "О"}});
    catalogue = list.dump();
    startApp();
    app->advance(3100);
    settle();
    ASSERT_TRUE(app->openAlert());
    EXPECT_EQ(app->openAlert()->message(), alertText(12) + "1000" + alertText(13));
    EXPECT_TRUE(app->containsText("ещё 500 будут предложены при следующем обновлении"));
    app->answerAlert(2);

    // What the offer was made of: the same decoder, on the same body.
    const auto found = app->ctx().catalogueUpdate->parseCatalogue(catalogue);
    ASSERT_TRUE(found);
    ASSERT_EQ(found->size(), 1000u);
    EXPECT_LE((*found)[0].header.size(), 1024u);
    // The lower bound shows that the title was shortened close to the limit and not dropped or cut
    // far too early.
    EXPECT_GT((*found)[0].header.size(), 1000u);
    EXPECT_TRUE(wholeCharacters((*found)[0].header));
    EXPECT_LE((*found)[1].text.size(), 1024u);
    EXPECT_TRUE(wholeCharacters((*found)[1].text));
    EXPECT_TRUE(app->containsText("[Update] элемент списка 1: текст длиннее 1024 байт обрезан"));
}

TEST_F(AgainstAnOversizedServer, ListsNestedDeepAreReadAsNoListAndTheAppGoesOn) {
    // Every bracket is closed, so this is well-formed JSON and only its depth can be the reason to
    // refuse it. A parser that calls itself for each level could run out of stack here.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    catalogue = ads = moreGames = deep;
    startApp();
    app->advance(3100);
    settle();
    EXPECT_TRUE(app->containsText("[Update] список не разобран: слишком глубокая вложенность"));
    EXPECT_FALSE(app->openAlert()) << "the update at start that finds nothing says nothing";
    EXPECT_TRUE(app->containsLine("новой рекламы нет"));
    app->ctx().dispatcher->rebuild("moregames");
    settle();
    app->advance(500);
    EXPECT_TRUE(app->containsLine("[MoreGames] Новых moregames нет!"));
    EXPECT_TRUE(app->ctx().pageMoreGames->storedList().empty());
}

// The bound of a hundred comes before the check of links: entries 0 to 99 are taken, then entry 1
// with its link of 2024 bytes is left out, which gives 99. The other way round, entry 100 would
// fill the gap and make it 100.
TEST_F(AgainstAnOversizedServer, CrossPromotionKeepsAHundredEntriesOfBoundedTexts) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i)
        list.push_back({{"name", i == 0 ? manyWords(60000) : "Игра " + std::to_string(i)},
                        {"text", i == 0 ? manyWords(60000) : "Текст"},
                        {"url", i == 1 ? "https://example.invalid/" + std::string(2000, 'a')
                                       : "https://example.invalid/" + std::to_string(i)}});
    ads = list.dump();
    startApp();
    settle();
    const auto& stored = app->ctx().reklama->list();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 99u) << "the first hundred, less the one whose link is too long to open whole";
    EXPECT_LE((*stored)[0].name.size(), 1024u);
    EXPECT_LE((*stored)[0].text.size(), 1024u);
    EXPECT_TRUE(wholeCharacters((*stored)[0].text));
    EXPECT_TRUE(app->containsText("реклама: в списке 1000 записей, взяты первые 100"));

    // The banner of the longest entry is built at once and shows only what its box holds.
    const auto start = std::chrono::steady_clock::now();
    app->ctx().reklama->random().script({1, 1}); // the first entry, the left side
    app->ctx().reklama->adsShow();
    ASSERT_TRUE(app->ctx().reklama->banner());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "no freeze";
    auto body = app->find("reklama_body");
    ASSERT_TRUE(body);
    EXPECT_LE(std::static_pointer_cast<platform::Group>(body)->numChildren(), 10u);

    // A list of 300,000 entries is over what an answer may be: the stored list stays.
    nlohmann::json huge = nlohmann::json::array();
    // Each entry is tiny, but together they come to about 17 MB, so it is the size of the whole
    // answer that is refused. Unlike the list of 1000, it is not trimmed to its first entries.
    for (int i = 0; i < 300000; ++i) huge.push_back({{"name", "n"}, {"text", "t"}, {"url", "https://x.invalid/" + std::to_string(i)}});
    ads = huge.dump();
    app->ctx().reklama->adsLoadFromNet();
    settle();
    app->advance(100);
    EXPECT_TRUE(app->containsLine("Ошибка сети: не удалось загрузить рекламу"));
    EXPECT_EQ(app->ctx().reklama->list()->size(), 99u);
}

// The numbers start at 1, so game 5 is among the hundred taken and 2900 of the 3000 are left. Its
// picture is refused but its entry stays in the list, which is what lets the second visit ask for
// the picture again.
TEST_F(AgainstAnOversizedServer, MoreGamesTakesAHundredFourAtATimeAndFetchesAMissingPictureAgain) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 1; i <= 3000; ++i)
        list.push_back({{"pk", i}, {"url", "https://example.invalid/game" + std::to_string(i)}, {"device", "iphonehorizontal"}});
    moreGames = list.dump();
    startApp();
    app->advance(1100);
    app->ctx().dispatcher->rebuild("moregames");
    settle();
    app->advance(500);
    const auto& stored = app->ctx().pageMoreGames->storedList();
    EXPECT_EQ(stored.size(), 100u);
    EXPECT_TRUE(app->containsText("[MoreGames] список полон (100), новых записей не взято: 2900"));
    // One request for each stored game, the refused one included: within a visit a bad picture is
    // not asked for again.
    EXPECT_EQ(gamePictures.load(), 100);
    EXPECT_LE(most.load(), 4) << "at most four pictures at once";
    EXPECT_GE(most.load(), 2) << "but side by side";
    EXPECT_TRUE(app->containsText("(30000x30000 пикселей, предел 4096x4096)"));
    EXPECT_FALSE(app->readStoredFile("moregames.5.png"));
    // A long column decodes only what is near its window.
    std::size_t loaded = 0;
    // Each child of the column is itself a group. The cast passes over its parts that are not
    // images, and only decoded images are counted.
    for (const auto& child : app->ctx().pageMoreGames->scrollView()->content().children())
        for (const auto& picture : std::static_pointer_cast<platform::Group>(child)->children())
            if (auto image = std::dynamic_pointer_cast<platform::Image>(picture); image && image->isLoaded()) ++loaded;
    EXPECT_LT(loaded, 20u);
    EXPECT_GT(loaded, 0u);

    // The next visit fetches the picture that did not arrive, and nothing else.
    fifthFixed = true;
    // Cleared while nothing is in flight, so the count below belongs to the second visit alone.
    gamePictures = 0;
    app->ctx().dispatcher->rebuild("moregames");
    settle();
    app->advance(500);
    EXPECT_EQ(gamePictures.load(), 1);
    EXPECT_TRUE(app->readStoredFile("moregames.5.png"));
    EXPECT_EQ(app->ctx().pageMoreGames->storedList().size(), 100u);
}

} // namespace
