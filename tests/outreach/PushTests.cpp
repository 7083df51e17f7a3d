// Push notifications: the request builder, the registration with the back end (scripted and
// against the reference server), the alerts of messages, the launch notification, and that no
// console line ever holds the whole device token or application key.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "Database.h"
#include "DeviceTable.h"
#include "ServerFixture.h"
#include "outreach/Push.h"
#include "shell/AppContext.h"

namespace {

using lumetta::PushRequestParams;
using lumetta::getParams;
using lumetta::testing::AppHarness;
using platform::Notification;

// The first eight characters, APA91bHP, are what the shortened form in the expected console lines
// keeps.
const std::string kToken = "APA91bHPRgkFLJu6Mqt9k2kE0sW9yZcRdQ7vXn3L5pT8aB1cD4eF6gH8iJ0kL2mN";

std::string header(const platform::HttpHeaders& headers, const std::string& name) {
    for (const auto& [k, v] : headers)
        if (k == name) return v;
    return "<none>";
}

TEST(GetParams, TakesExactlyThePresentMembersAndNamesTheHeaders) {
    struct Case {
        PushRequestParams params;
        std::string body;
        std::vector<std::string> headerNames;
    };
    // The parameters use short names that become real header names: "key" turns into
    // X-ZUMO-APPLICATION, "type" into Content-Type. A body member the builder doesn't know is
    // dropped, and the JSON writer sorts the rest, so "platform" comes before "text".
    // Content-Length is added last, and only when there is a body.
    const Case cases[] = {
        {{}, "", {}},
        {{.headers = {{"accept", "application/json"}}}, "", {"Accept"}},
        {{.body = {{"identifier", "t"}, {"language", "ru"}},
          .headers = {{"key", "k"}, {"type", "application/json"}, {"host", "push.example"}}},
         R"({"identifier":"t","language":"ru"})",
         {"X-ZUMO-APPLICATION", "Content-Type", "Host", "Content-Length"}},
        {{.body = {{"text", "Привет"}, {"platform", "android"}, {"unknown", "x"}}},
         R"({"platform":"android","text":"Привет"})",
         {"Content-Length"}},
    };
    for (const auto& c : cases) {
        const auto options = getParams(c.params);
        EXPECT_EQ(options.body, c.body);
        std::vector<std::string> names;
        for (const auto& h : options.headers) names.push_back(h.first);
        EXPECT_EQ(names, c.headerNames);
        if (!c.body.empty()) {
            // The length counts bytes, not letters: the body with "Привет" has 38 characters but
            // 44 bytes, as each of the six Cyrillic letters takes two.
            EXPECT_EQ(header(options.headers, "Content-Length"), std::to_string(c.body.size()));
        }
    }
}

TEST(ShortToken, KeepsEightCharactersAndNeverSplitsOne) {
    EXPECT_EQ(lumetta::shortToken("0123456789abcdef"), "01234567…");
    EXPECT_EQ(lumetta::shortToken("abc"), "abc…");
    // Eight characters are kept here, which is 15 bytes: seven Cyrillic letters and a hyphen. A
    // cut at eight bytes would have left only "ключ". The ellipsis is added even to a token
    // shorter than eight, as with "abc".
    EXPECT_EQ(lumetta::shortToken("ключ-устройства"), "ключ-уст…");
}

// The app is started before each test, so a delivered notification meets a running app. A test
// scripts the back end's answer before it delivers the registration that will ask for it.
class PushTest : public ::testing::Test {
protected:
    void SetUp() override { app.start(); }
    std::string endpoint() { return app.ctx().settings.pushBackend + "/tables/devices_android"; }
    void deliver(Notification n) { app.backend().push().deliver(n); }
    AppHarness app;
};

TEST_F(PushTest, ARegistrationPostsTheDeviceRecordWithItsHeaders) {
    // The scripted answer repeats the whole token, so the success line below also shows whether
    // tokens inside a response are shortened.
    app.fakeHttp().answer(endpoint(), {.status = 201, .body = R"({"id":1,"identifier":")" + kToken + R"("})"});
    deliver({.type = "remoteRegistration", .token = kToken});
    const auto sent = app.fakeHttp().requestsTo(endpoint());
    ASSERT_EQ(sent.size(), 1u);
    const auto& r = sent[0].request;
    EXPECT_EQ(r.method, "POST");
    const auto body = nlohmann::json::parse(r.body, nullptr, false);
    // The whole object is compared, so an extra member in the device record would fail the test as
    // much as a missing one.
    EXPECT_EQ(body, (nlohmann::json{{"identifier", kToken}, {"language", "ru"}, {"device", "Headless"}, {"version", "1"}}));
    EXPECT_EQ(header(r.headers, "Accept"), "application/json");
    EXPECT_EQ(header(r.headers, "Content-Type"), "application/json");
    EXPECT_EQ(header(r.headers, "X-ZUMO-APPLICATION"), app.ctx().settings.pushApplicationKey);
    EXPECT_EQ(header(r.headers, "Host"), lumetta::hostOf(app.ctx().settings.pushBackend));
    EXPECT_EQ(header(r.headers, "Content-Length"), std::to_string(r.body.size()));

    // This line is written when the request goes out and can be checked at once; the success line
    // needs the answer, which arrives during the advance(20).
    EXPECT_TRUE(app.containsLine("[registerDevice] регистрация устройства в базе уведомлений: APA91bHP…"));
    app.advance(20);
    EXPECT_TRUE(app.containsLine(R"([registerDevice] успешно зарегистрирован: {"id":1,"identifier":"APA91bHP…"})"));
}

TEST_F(PushTest, EachAnswerOfTheBackEndHasItsLine) {
    struct Case {
        platform::headless::FakeAnswer answer;
        std::string line;
    };
    // A refusal logs its status and body. A network error has neither, so the line shows status 0
    // and the transport's message in place of the body.
    const Case cases[] = {
        {{.status = 401, .body = R"({"error":"unauthorized"})"},
         R"([registerDevice] не зарегистрирован, status: 401, response: {"error":"unauthorized"})"},
        {{.networkError = true, .errorMessage = "Could not connect"},
         "[registerDevice] Ошибка сети!, status: 0, response: Could not connect"},
        {{.status = 200, .body = "ok"}, "[registerDevice] успешно зарегистрирован: ok"},
    };
    for (const auto& c : cases) {
        app.fakeHttp().answer(endpoint(), c.answer);
        // The same token is delivered each time and still has to be posted each time, or the later
        // answers would leave no line.
        deliver({.type = "remoteRegistration", .token = kToken});
        app.advance(20);
        EXPECT_TRUE(app.containsLine(c.line)) << c.line;
    }
}

TEST_F(PushTest, ARegistrationWithoutATokenSendsNothing) {
    deliver({.type = "remoteRegistration"});
    EXPECT_TRUE(app.fakeHttp().requestsTo(endpoint()).empty());
}

TEST_F(PushTest, EveryMessageShowsInAnAlert) {
    struct Case {
        Notification n;
        std::string text;
    };
    const nlohmann::json bare = {{"type", "local"}, {"alert", "Привет"}};
    // A "message" among the custom data is shown by itself, and a number is written out as text.
    // Without one, the alert shows the raw notification as JSON behind a fixed opening, whether
    // the type is local or remote.
    const Case cases[] = {
        {{.type = "remote", .custom = {{"message", "Новая серия!"}}, .raw = {{"type", "remote"}}}, "Новая серия!"},
        {{.type = "remote", .custom = {{"message", 42}}, .raw = {{"type", "remote"}}}, "42"},
        {{.type = "local", .raw = bare}, "Получено сообщение: " + bare.dump()},
        {{.type = "remote", .custom = {{"other", 1}}, .raw = bare}, "Получено сообщение: " + bare.dump()},
    };
    for (const auto& c : cases) {
        deliver(c.n);
        const auto alert = app.openAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->title(), "Внимание!");
        EXPECT_EQ(alert->message(), c.text);
        EXPECT_EQ(alert->buttons(), std::vector<std::string>{"OK"});
        EXPECT_TRUE(app.containsLine("onNotification [" + c.n.type + "]:  " + c.n.raw.dump()));
        // The alert is closed before the next case, so that openAlert() finds the new one and not
        // this one.
        app.answerAlert(1);
    }
    // All alerts so far are counted, because an unknown type must add none, not even one that
    // closes at once.
    const auto before = app.backend().dialogs().alerts().size();
    deliver({.type = "somethingElse", .raw = bare});
    EXPECT_EQ(app.backend().dialogs().alerts().size(), before);
}

TEST_F(PushTest, ALongMessageShowsCutToTheBoundAtACharacter) {
    // Each word with its space takes 23 bytes, so the text ends just past 400000 bytes, far over
    // the bound of 1024.
    std::string words;
    while (words.size() < 400000) words += "приключение ";
    const nlohmann::json raw = {{"type", "remote"}, {"custom", {{"message", words}}}};
    // The two notifications reach the alert by different ways, one through the custom message and
    // one through the dump of the raw JSON, and both have to be cut.
    for (const auto& n : {Notification{.type = "remote", .custom = {{"message", words}}, .raw = raw},
                          Notification{.type = "remote", .custom = {{"other", 1}}, .raw = raw}}) {
        deliver(n);
        const auto alert = app.openAlert();
        ASSERT_TRUE(alert);
        // The two limits together say that the text is cut at the bound, with only a little lost
        // to finish on a whole character.
        EXPECT_LE(alert->message().size(), 1024u);
        EXPECT_GT(alert->message().size(), 1000u);
        // Cyrillic takes two bytes a letter: a cut between them would leave a broken character,
        // which the JSON writer can only replace.
        const std::string message = alert->message();
        // On a broken character "replace" writes a substitute and "ignore" drops it, so the two
        // dumps are equal only if the text is valid UTF-8.
        EXPECT_EQ(nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::ignore));
        EXPECT_TRUE(app.containsLine("onNotification: текст длиннее 1024 байт обрезан"));
        for (const auto& line : app.consoleLines()) EXPECT_LE(line.size(), 1100u) << "the console gets a bounded echo";
        app.answerAlert(1);
    }
}

TEST(PushLaunch, TheLaunchNotificationShowsBeforeTheStartAndStaysAboveTheHomeScreen) {
    AppHarness app;
    // The launch notification has to be in place before load(), since its alert is expected before
    // the start event is sent.
    app.backend().push().setLaunchNotification(
        Notification{.type = "remote", .custom = {{"message", "С запуска"}}, .raw = {{"type", "remote"}}});
    app.load();
    ASSERT_TRUE(app.openAlert()) << "before the start event";
    EXPECT_EQ(app.openAlert()->message(), "С запуска");
    app.sendStartEvent();
    // By now the home screen is up, and the alert must have lived through that change of screen.
    app.advance(1100);
    EXPECT_TRUE(app.ctx().isMain);
    ASSERT_TRUE(app.openAlert());
    EXPECT_EQ(app.openAlert()->message(), "С запуска");
    EXPECT_TRUE(app.backend().push().hasListener());
}

// The real client against the reference server: the row lands in its device table, a wrong
// key is refused, and nothing the run printed holds the whole token or key.
TEST(PushAgainstTheReferenceServer, RegistersTheDeviceAndKeepsSecretsOffTheConsole) {
    lumetta::server::testing::ServerFixture server;
    ASSERT_TRUE(server.running());
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    for (const bool rightKey : {true, false}) {
        // Here value() throws if the settings can't be read, which ends the test instead of
        // running it on defaults.
        lumetta::Settings settings = lumetta::Settings::load(AppHarness::resourcesDir() + "/settings.json").value();
        settings.pushBackend = base;
        settings.serverBase = base;
        settings.pushApplicationKey = rightKey ? server.kAppKey : "WrongKey0123456789abcdefghijklmn";
        AppHarness app({.realHttp = true, .settings = settings});
        app.start();
        app.backend().push().deliver({.type = "remoteRegistration", .token = kToken});
        // The loop checks for open requests before its first advance(), so it relies on deliver()
        // having sent the registration already. It gives up after 400 rounds of at least 5 ms,
        // about two seconds.
        for (int i = 0; i < 400 && app.net().inFlight() > 0; ++i) {
            app.advance(17);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const char* expected = rightKey ? "[registerDevice] успешно зарегистрирован: "
                                        : "[registerDevice] не зарегистрирован, status: 401";
        EXPECT_TRUE(app.containsText(expected));
        // The whole console of the run is searched, start included, and in both rounds: a refused
        // key must stay off it just like an accepted one.
        for (const auto& line : app.consoleLines()) {
            EXPECT_EQ(line.find(kToken), std::string::npos) << line;
            EXPECT_EQ(line.find(settings.pushApplicationKey), std::string::npos) << line;
        }
    }
    // The server is stopped before its database file is opened here, so the read does not run
    // alongside its writes.
    server.stop();
    lumetta::server::Database db;
    std::string error;
    ASSERT_TRUE(db.open((server.dir() / "server.db").string(), &error)) << error;
    lumetta::server::DeviceTable table(db);
    // The table is searched by the full token: shortening is for the console only, and what was
    // sent and stored is whole.
    const auto row = table.find(kToken);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->language, "ru");
    EXPECT_EQ(row->device, "Headless");
}

} // namespace
