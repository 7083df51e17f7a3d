// The console as one function from a request to an answer: who may ask what, and what it
// refuses before anything reaches the database, a command or the push relay.
#include <chrono>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "AdminConsole.h"
#include "SqliteStorage.h"
#include "PasswordFile.h"
#include "PasswordHash.h"
#include "TestDir.h"

using namespace lumetta::server;
using namespace lumetta::server::admin;
using lumetta::admin::testing::TestDir;
using namespace std::chrono_literals;

namespace {

constexpr const char* kPassword = "correct horse battery";

// The first value under exactly this name, or an empty string, in which the tests' searches for a
// directive or attribute find nothing.
std::string headerOf(const AdminResponse& answer, const std::string& name)
{
    for (const auto& [n, v] : answer.headers)
        if (n == name)
            return v;
    return {};
}

// Gives each test its own folder, database and settings. The console is not made in SetUp: a test
// changes the settings first and then calls makeConsole, which passes them to create.
class AdminConsoleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings.adminPasswordFile = dir.file("console.password");
        settings.dbPath = dir.file("server.db");
        settings.contentDir = (dir.path() / "content").string();
        settings.chartjs = dir.file("chart.min.js");
        settings.studio = dir.file("studio.sh");
        settings.pushRelay = "http://127.0.0.1:9/push";
        std::filesystem::create_directories(settings.contentDir);
        // The one item of the catalogue, in Russian only; the unpublish test counts on the same id
        // being unknown in English.
        std::ofstream(settings.contentDir + "/catalogue.json")
            << R"([{"id":"lost_lamp","language":"ru","device":"iPad","pk":7,"title":"Пропавшая лампа"}])";
        std::ofstream(settings.chartjs) << "window.Chart = function () {};";
        // A failed ASSERT in SetUp keeps GoogleTest from running the test's body, so no test goes
        // on without a password file or a database.
        ASSERT_TRUE(writePasswordFile(settings.adminPasswordFile, *hashPassword(kPassword), nullptr));
        ASSERT_TRUE(db.open(settings.dbPath, nullptr));
    }

    void makeConsole()
    {
        std::string error;
        // The console reads its time through the last lambda, so adding to clock in a test moves
        // its time forward with no real waiting. Log lines are gathered in one string that the
        // tests search.
        console = AdminConsole::create(settings, db, [this](const std::string& line) { log += line + "\n"; }, &error,
                                       [this] { return std::chrono::steady_clock::time_point() + clock; });
        ASSERT_TRUE(console) << error;
    }

    AdminResponse ask(AdminRequest request)
    {
        // A test that does not care about the address asks from loopback; the login test sets its
        // own, since waits are counted per address.
        if (request.peer.empty())
            request.peer = "127.0.0.1";
        return console->handle(request);
    }

    // A signed-in session: its cookie and its CSRF token.
    std::pair<std::string, std::string> signIn(AdminRequest extra = {})
    {
        extra.method = "POST";
        extra.path = "/admin/api/login";
        extra.headers["content-type"] = "application/json";
        extra.body = nlohmann::json{{"password", kPassword}}.dump();
        auto answer = ask(extra);
        EXPECT_EQ(answer.status, 200) << answer.body;
        const std::string cookie = headerOf(answer, "Set-Cookie");
        // Takes what stands between the first "=" and the first ";". For "name=abc; HttpOnly"
        // these are at 4 and 8, so 8 - 4 - 1 = 3 characters, "abc".
        const std::string token = cookie.substr(cookie.find('=') + 1, cookie.find(';') - cookie.find('=') - 1);
        return {token, nlohmann::json::parse(answer.body)["csrf"].get<std::string>()};
    }

    // A change as the page would send it: JSON, the session's cookie and its token. Tests of a
    // refusal for a wrong type or token build their request by hand.
    AdminResponse post(const std::string& path, const nlohmann::json& body, const std::string& cookie, const std::string& csrf)
    {
        AdminRequest request{.method = "POST", .path = path, .body = body.dump()};
        request.headers = {{"content-type", "application/json"}, {"x-csrf-token", csrf}};
        request.cookies = {{AdminConsole::kCookie, cookie}};
        return ask(request);
    }

    // Declared first and so destroyed last: the console and then the database are gone before the
    // folder that holds the database file.
    TestDir dir;
    ServerSettings settings;
    SqliteStorage db;
    std::unique_ptr<AdminConsole> console;
    std::string log;
    std::chrono::steady_clock::duration clock = 1000h;
};

TEST_F(AdminConsoleTest, TheSessionCookieIsHttpOnlyStrictAndSecureBehindTls)
{
    struct Case {
        bool secureSetting;
        const char* forwardedProto;
        bool secure;
    };
    // Secure is wanted when the setting is on or the proxy reports https; either is enough, and
    // "http" does not count. The console is made anew for each row because the setting is handed
    // over at creation.
    for (auto c : {Case{false, "", false}, Case{true, "", true}, Case{false, "https", true}, Case{false, "http", false}}) {
        settings.adminSecureCookie = c.secureSetting;
        makeConsole();
        AdminRequest request{.method = "POST", .path = "/admin/api/login", .body = nlohmann::json{{"password", kPassword}}.dump()};
        request.headers = {{"content-type", "application/json"}, {"x-forwarded-proto", c.forwardedProto}};
        const auto answer = ask(request);
        ASSERT_EQ(answer.status, 200);
        const std::string cookie = headerOf(answer, "Set-Cookie");
        // rfind from position 0 matches only at the start, so this checks that the cookie's name
        // comes first.
        EXPECT_EQ(cookie.rfind(std::string(AdminConsole::kCookie) + "=", 0), 0u) << cookie;
        EXPECT_NE(cookie.find("; HttpOnly"), std::string::npos) << cookie;
        EXPECT_NE(cookie.find("; SameSite=Strict"), std::string::npos) << cookie;
        EXPECT_EQ(cookie.find("; Secure") != std::string::npos, c.secure) << cookie;
        // The log is not cleared between rows, so this covers every login made so far.
        EXPECT_EQ(log.find(kPassword), std::string::npos);
    }
}

TEST_F(AdminConsoleTest, EveryApiPathButLoginWantsALiveSession)
{
    makeConsole();
    for (const char* path : {"/admin/api/session", "/admin/api/usage", "/admin/api/usage.csv", "/admin/api/devices",
                             "/admin/api/catalogue", "/admin/api/picture", "/admin/api/push"}) {
        // Asked twice: with no cookie at all, and with one of 64 characters that no login gave
        // out.
        EXPECT_EQ(ask({.method = "GET", .path = path}).status, 401) << path;
        EXPECT_EQ(ask({.method = "GET", .path = path, .cookies = {{AdminConsole::kCookie, std::string(64, 'a')}}}).status, 401)
            << path;
    }
    auto [cookie, csrf] = signIn();
    // The same path answers with a live session, so the 401s above come from the missing session
    // and not from the path.
    EXPECT_EQ(ask({.method = "GET", .path = "/admin/api/session", .cookies = {{AdminConsole::kCookie, cookie}}}).status, 200);
    // Signing out ends it for good.
    EXPECT_EQ(post("/admin/api/logout", {}, cookie, csrf).status, 200);
    // The old cookie is sent again on purpose: logging out has to end the session in the console,
    // not just drop the browser's cookie.
    EXPECT_EQ(ask({.method = "GET", .path = "/admin/api/session", .cookies = {{AdminConsole::kCookie, cookie}}}).status, 401);
}

TEST_F(AdminConsoleTest, ASessionEndsAfterItsIdleTime)
{
    settings.adminIdle = 60;
    makeConsole();
    auto [cookie, csrf] = signIn();
    const AdminRequest session{.method = "GET", .path = "/admin/api/session", .cookies = {{AdminConsole::kCookie, cookie}}};
    // The second request comes 118 s after the login but 59 s after the one before, so it passes.
    // The last comes exactly 60 s after its predecessor and is refused: reaching the limit already
    // ends the session.
    clock += 59s;
    EXPECT_EQ(ask(session).status, 200);
    clock += 59s;   // counted from the last request
    EXPECT_EQ(ask(session).status, 200);
    clock += 60s;
    EXPECT_EQ(ask(session).status, 401);
    EXPECT_NE(log.find("1 session(s) ended after 60 s without a request"), std::string::npos) << log;
}

TEST_F(AdminConsoleTest, ChangesWantJsonAndTheSessionsOwnCsrfToken)
{
    makeConsole();
    auto [cookie, csrf] = signIn();
    // A second live session, there only to supply a token that is genuine but belongs to someone
    // else.
    auto [otherCookie, otherCsrf] = signIn();
    struct Case {
        const char* name;
        std::string type;
        std::string token;
        int status;
    };
    // The form post carries the right token, so its 415 can only come from the content type. The
    // row that succeeds must be last because it signs the session out; its 200 also shows that the
    // refusals before it left the session alive.
    const Case cases[] = {
        {"no token", "application/json", "", 403},
        {"a wrong token", "application/json", std::string(64, '0'), 403},
        {"another session's token", "application/json", otherCsrf, 403},
        {"a form post", "application/x-www-form-urlencoded", csrf, 415},
        {"the right token", "application/json", csrf, 200},
    };
    for (const auto& c : cases) {
        AdminRequest request{.method = "POST", .path = "/admin/api/logout", .body = "{}"};
        request.headers = {{"content-type", c.type}, {"x-csrf-token", c.token}};
        request.cookies = {{AdminConsole::kCookie, cookie}};
        EXPECT_EQ(ask(request).status, c.status) << c.name;
    }
}

TEST_F(AdminConsoleTest, FailedLoginsAreLoggedWithoutThePasswordAndEachWaitsLonger)
{
    makeConsole();
    auto login = [&](const std::string& password, const std::string& peer) {
        AdminRequest request{.method = "POST", .path = "/admin/api/login", .body = nlohmann::json{{"password", password}}.dump()};
        request.headers = {{"content-type", "application/json"}};
        request.peer = peer;
        return ask(request);
    };
    // With the first failure at 0 s, the next try is allowed at 1 s. The second failure, at 1 s,
    // doubles the wait to 3 s, so at 2 s Retry-After is 1, and at 3 s the right password gets in.
    EXPECT_EQ(login("guess-one", "10.0.0.5").status, 401);
    EXPECT_EQ(login(kPassword, "10.0.0.5").status, 429);     // not checked while it waits
    EXPECT_EQ(login(kPassword, "127.0.0.1").status, 200);    // another address is not held up
    clock += 1s;
    EXPECT_EQ(login("guess-two", "10.0.0.5").status, 401);
    clock += 1s;
    const auto waiting = login(kPassword, "10.0.0.5");
    EXPECT_EQ(waiting.status, 429);
    EXPECT_EQ(headerOf(waiting, "Retry-After"), "1");
    clock += 1s;
    EXPECT_EQ(login(kPassword, "10.0.0.5").status, 200);
    EXPECT_NE(log.find("admin: failed login from 10.0.0.5 (1 in a row); next try in 1 s"), std::string::npos) << log;
    // Still 2 in a row although three requests came before it from two addresses: the try answered
    // 429 was not counted as a failure.
    EXPECT_NE(log.find("admin: failed login from 10.0.0.5 (2 in a row); next try in 2 s"), std::string::npos) << log;
    // Both wrong passwords begin with "guess-", so one search shows that neither was logged.
    EXPECT_EQ(log.find("guess-"), std::string::npos);
    EXPECT_EQ(login("x", "10.0.0.6").status, 401);
    AdminRequest notJson{.method = "POST", .path = "/admin/api/login", .body = "password=x"};
    notJson.headers = {{"content-type", "application/x-www-form-urlencoded"}};
    EXPECT_EQ(ask(notJson).status, 415);
}

TEST_F(AdminConsoleTest, UnpublishChecksTheIdBeforeAnyCommandRuns)
{
    // A stand-in for the studio's program that notes how it was called.
    const std::string calls = dir.file("calls.txt");
    // Writes each argument on a line of its own, so the file shows where one ends and the next
    // begins, and its mere existence tells that the program ran.
    std::ofstream(settings.studio) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " << calls << "\necho unpublished\n";
    ::chmod(settings.studio.c_str(), 0700);
    makeConsole();
    auto [cookie, csrf] = signIn();
    struct Case {
        nlohmann::json body;
        int status;
    };
    // The 400 rows fail on form: an option in place of a value, a path, shell characters, an empty
    // id, a number. The 404 rows are well formed but name nothing in the catalogue.
    const Case refused[] = {
        {{{"id", "-rf"}, {"language", "ru"}}, 400},
        {{{"id", "../lost_lamp"}, {"language", "ru"}}, 400},
        {{{"id", "lost_lamp; touch /tmp/x"}, {"language", "ru"}}, 400},
        {{{"id", "lost_lamp"}, {"language", "--content=/"}}, 400},
        {{{"id", ""}, {"language", "ru"}}, 400},
        {{{"id", 7}, {"language", "ru"}}, 400},
        {{{"id", "unknown_episode"}, {"language", "ru"}}, 404},
        {{{"id", "lost_lamp"}, {"language", "en"}}, 404},
    };
    for (const auto& c : refused)
        EXPECT_EQ(post("/admin/api/unpublish", c.body, cookie, csrf).status, c.status) << c.body.dump();
    // Checked before the accepted request below, which creates the file.
    EXPECT_FALSE(std::filesystem::exists(calls));

    EXPECT_EQ(post("/admin/api/unpublish", {{"id", "lost_lamp"}, {"language", "ru"}}, cookie, csrf).status, 200);
    std::ifstream in(calls);
    std::stringstream argv;
    argv << in.rdbuf();
    // The whole text is compared, so an extra, missing or reordered argument fails the test, as
    // would an id and language joined into one.
    EXPECT_EQ(argv.str(), "unpublish\n--content\n" + settings.contentDir + "\n--id\nlost_lamp\n--language\nru\n");
    EXPECT_NE(log.find("admin: unpublished lost_lamp (ru)"), std::string::npos);
}

TEST_F(AdminConsoleTest, PushMessagesAreCheckedBeforeTheRelayIsAsked)
{
    makeConsole();
    auto [cookie, csrf] = signIn();
    // In turn: empty, only white space, 1001 characters, a control character, a number instead of
    // a text, and no "message" at all.
    for (const auto& body : {nlohmann::json{{"message", ""}}, nlohmann::json{{"message", "   \n "}},
                             nlohmann::json{{"message", std::string(1001, 'x')}}, nlohmann::json{{"message", "a\u0007b"}},
                             nlohmann::json{{"message", 5}}, nlohmann::json{{"text", "hi"}}})
        EXPECT_EQ(post("/admin/api/push", body, cookie, csrf).status, 400) << body.dump();
    // No device, no request: nothing to send, and the relay (nowhere here) is not asked.
    auto answer = post("/admin/api/push", {{"message", "Привет"}}, cookie, csrf);
    // The fresh database holds no device, so a valid message succeeds with nothing sent; asking
    // the relay at the fixture's address could not give this answer.
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(nlohmann::json::parse(answer.body)["sent"], 0);
}

TEST_F(AdminConsoleTest, ThePageComesWithAPolicyThatAllowsOnlyItsOwnFiles)
{
    makeConsole();
    const auto page = ask({.method = "GET", .path = "/admin/"});
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<script src=\"/admin/chart.js\""), std::string::npos);
    // Looks for the bare letters "http", so an address in an attribute, a style or a comment would
    // fail it alike.
    EXPECT_EQ(page.body.find("http"), std::string::npos) << "the page names no outside address";
    const std::string policy = headerOf(page, "Content-Security-Policy");
    // default-src 'none' blocks each kind of load that has no directive of its own, and script-src
    // 'self' then lets in scripts from the console's own origin but not inline ones.
    // frame-ancestors does not fall back to default-src, so it has to be stated separately.
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    // Exactly the text SetUp wrote, which shows that the library comes from the configured file.
    EXPECT_EQ(ask({.method = "GET", .path = "/admin/chart.js"}).body, "window.Chart = function () {};");
    EXPECT_EQ(ask({.method = "GET", .path = "/admin/console.js"}).status, 200);
    // The path reaches the console just as written here, with no browser to resolve the ".."
    // first.
    EXPECT_EQ(ask({.method = "GET", .path = "/admin/../etc/passwd"}).status, 404);
    // And the console's port is no second way to the public paths.
    EXPECT_EQ(ask({.method = "GET", .path = "/lumetta/"}).status, 404);
    EXPECT_EQ(ask({.method = "POST", .path = "/analytics/", .body = "{}"}).status, 404);

    // A missing chart library must not keep the console from starting: makeConsole still succeeds,
    // the log names the file, and only that path answers 404.
    settings.chartjs = dir.file("missing.js");
    makeConsole();
    EXPECT_EQ(ask({.method = "GET", .path = "/admin/chart.js"}).status, 404);
    EXPECT_NE(log.find("no chart library at " + settings.chartjs), std::string::npos);
}

} // namespace
