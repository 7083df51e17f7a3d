// The ad unit id, the cross-promotion list and the More games list with its pictures, over
// real HTTP from the reference server on 127.0.0.1 (and from a port where nothing listens).
#include <chrono>
#include <filesystem>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "ServerFixture.h"
#include "app/Dispatcher.h"
#include "outreach/Admob.h"
#include "outreach/Reklama.h"
#include "screens/PageMoreGames.h"
#include "screens/ScreensContext.h"

namespace {

using lumetta::Settings;
using lumetta::testing::AppHarness;
using lumetta::testing::HarnessOptions;
using lumetta::server::testing::ServerFixture;
using lumetta::server::testing::writeFile;

// Reads one of the app's own pictures, in binary mode so that its bytes stay as they are, to give
// the server a picture that does decode.
std::string pngBytes() {
    std::ifstream in(AppHarness::resourcesDir() + "/1280x800/MoreInfo/1.png", std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

// A port on 127.0.0.1 that nothing listens on: bound once to learn a free number, then closed.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, which asks the kernel to pick a free one;
    // getsockname() then writes the chosen number back into the same struct.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    // The port is held in network byte order and has to be turned round before it goes into a URL.
    // As listen() was not called and the socket is closed, a connection to it is refused.
    return ntohs(address.sin_port);
}

// Each test gets a server of its own, while startApp() takes the base address as a parameter so
// that a test can also point the app at a dead port.
class OnTheReferenceServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        writeFile(server.content / "moregames" / "11.png", pngBytes()); // a real picture; "21" stays broken
    }
    // Starts from the shipped settings, or the defaults if they don't load, and turns both the
    // server and the probe link to the given base; otherwise the probe would go to the address in
    // the settings. The pointer lets the caller keep the running app.
    static std::unique_ptr<AppHarness> startApp(const std::string& base, int screenLong = 1280, int screenShort = 800) {
        Settings settings = Settings::load(AppHarness::resourcesDir() + "/settings.json").value_or(Settings{});
        settings.serverBase = base;
        settings.probeLink = base + "/probe";
        auto app = std::make_unique<AppHarness>(HarnessOptions{
            .screenLong = screenLong, .screenShort = screenShort, .simulator = false, .realHttp = true, .settings = settings});
        app->writeStoredFile("lumetta.settings", "[]");
        app->start();
        return app;
    }
    // Frames with short real pauses until nothing is in flight (bounded).
    static void settle(AppHarness& app) {
        // App time moves only through advance(), while the server answers in real time, hence the
        // sleeps. At least twelve frames run even if nothing is in flight, so a request that
        // starts a few frames late is still waited for. After 600 rounds, at least three seconds,
        // it returns without failing and leaves the verdict to the checks that follow.
        for (int i = 0; i < 600; ++i) {
            app.advance(platform::kFrameMs);
            if (app.backend().platform().http.inFlight() == 0 && i > 10) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::string base() { return "http://127.0.0.1:" + std::to_string(server.port()); }

    ServerFixture server;
};

TEST_F(OnTheReferenceServer, StartFetchesTheUnitIdAndTheCrossPromotionList) {
    auto app = startApp(base());
    settle(*app);
    const auto& inits = app->backend().ads().inits();
    ASSERT_EQ(inits.size(), 1u);
    EXPECT_EQ(inits[0].unitId, server.settings.admobUnit);
    EXPECT_EQ(inits[0].audience, platform::AdAudience::ChildDirected);
    EXPECT_TRUE(app->containsLine("загрузили интернет рекламу"));
    auto& reklama = *app->ctx().reklama;
    ASSERT_EQ(reklama.adsSize(), 1);
    EXPECT_EQ(reklama.getValue()->url, "https://example.invalid/app");
}

TEST_F(OnTheReferenceServer, WithTheServerDownTheFallbackUnitAndTheStoredListServe) {
    const std::string down = "http://127.0.0.1:" + std::to_string(closedPort());
    auto app = startApp(down);
    settle(*app);
    ASSERT_EQ(app->backend().ads().inits().size(), 1u);
    EXPECT_EQ(app->backend().ads().inits()[0].unitId, app->ctx().settings.admobFallbackUnit);
    // Only the start of the line is compared, because the rest is the HTTP client's own error
    // text.
    EXPECT_TRUE(app->containsText("Ошибка сети! Response: "));
    EXPECT_TRUE(app->containsLine("Ошибка сети: не удалось загрузить рекламу"));
    EXPECT_EQ(app->ctx().reklama->getValue()->name, "Качай приложение «Громбули»");
}

TEST_F(OnTheReferenceServer, MoreGamesStoresTheTabletsEntriesAndKeepsOnlyTheWholePicture) {
    auto app = startApp(base());
    settle(*app);
    app->advance(1000);
    ASSERT_TRUE(app->tap("moregames"));
    // The first settle() finished the requests of the start; the tap sets off new ones for the
    // list and its picture, which need a wait of their own.
    settle(*app);
    app->advance(500);
    EXPECT_TRUE(app->containsLine("Успешно загрузили список moregames"));
    const auto stored = nlohmann::json::parse(app->readStoredFile(lumetta::PageMoreGames::kStoredFile).value_or(""), nullptr, false);
    ASSERT_TRUE(stored.is_array());
    ASSERT_EQ(stored.size(), 1u); // the other entry is for the phones
    EXPECT_EQ(stored[0]["url"], "https://example.invalid/a");
    // The stored name does not follow the server's: the picture served as 11.png is kept as
    // moregames.1.png, and on the phones "21" goes by the same name.
    EXPECT_TRUE(std::filesystem::exists(app->documentsDir() + "/moregames.1.png"));
    EXPECT_EQ(app->ctx().pageMoreGames->scrollView()->content().numChildren(), 1u);

    // Back home through the back button.
    ASSERT_TRUE(app->tap("back_button-m"));
    app->advance(1000);
    EXPECT_TRUE(app->ctx().isMain);
}

TEST_F(OnTheReferenceServer, APictureThatDoesNotDecodeIsNotKept) {
    // The phones' entry "21" is served as a few bytes that are no picture.
    auto phone = startApp(base(), 854, 480);
    settle(*phone);
    phone->advance(1000);
    phone->ctx().dispatcher->rebuild("moregames");
    settle(*phone);
    phone->advance(500);
    // The transfer itself succeeds, so its success line is logged as well; the picture is turned
    // down only afterwards, when it is decoded.
    EXPECT_TRUE(phone->containsLine("[MoreGames] Успешно загрузили изобрашение"));
    EXPECT_TRUE(phone->containsLine("[MoreGames] Изображение не читается: moregames.1.png"));
    EXPECT_FALSE(std::filesystem::exists(phone->documentsDir() + "/moregames.1.png"));
    // The partial file has to go too, not only the one under the final name.
    EXPECT_FALSE(std::filesystem::exists(phone->documentsDir() + "/moregames.1.png.part"));
}

} // namespace
