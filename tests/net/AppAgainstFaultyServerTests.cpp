// The whole app on the real HTTP client against a server that misbehaves: whatever the answer
// to its analytics post, the app keeps running and keeps the counts it could not send.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "ScriptedServer.h"

namespace {

using Script = ScriptedServer::Handler;

TEST(AppAgainstFaultyServer, AFailedPostKeepsTheCountsAndTheAppRuns) {
    struct Case {
        const char* name;
        Script script;
    };
    const Case cases[] = {
        {"cut mid-body",
         [](const auto&, auto& c) { c.send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"ok\":"); }},
        {"reset", [](const auto&, auto& c) { c.reset(); }},
        {"malformed length", [](const auto&, auto& c) { c.send("HTTP/1.1 200 OK\r\nContent-Length: x1\r\n\r\n{}"); }},
        {"never-ending body",
         [](const auto&, auto& c) {
             if (!c.send("HTTP/1.1 200 OK\r\n\r\n")) return;
             const std::string chunk(64 * 1024, ' ');
             while (c.send(chunk)) {}
         }},
        {"redirect to a local file",
         [](const auto&, auto& c) { c.send("HTTP/1.1 307 Temporary Redirect\r\nLocation: file:///etc/passwd\r\n\r\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        lumetta::Settings settings;
        settings.serverBase = "http://127.0.0.1:" + std::to_string(server.port());
        lumetta::testing::AppHarness app({.realHttp = true, .settings = settings});
        const std::string stored = R"({"2014-2-23":{"Запуск":5}})";
        app.writeStoredFile("analytics.dat", stored);
        app.start();
        // Real sockets need real time; bounded so that a hang fails instead of blocking.
        bool answered = false;
        for (int i = 0; i < 2000 && !answered; ++i) {
            app.advance(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            answered = app.containsLine("[postAnalytics] Ошибка!") || app.containsLine("[postAnalytics] Data is cleaned!");
        }
        EXPECT_TRUE(app.containsLine("[postAnalytics] Ошибка!"));
        const auto requests = server.requests();
        EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/analytics/"; }),
                  1);
        EXPECT_NE(app.readStoredFile("analytics.dat").value_or("").find("\"Запуск\":5"), std::string::npos)
            << "the counts that could not be sent are kept";
        // Still running: the home screen comes up and answers a tap.
        app.advance(3000);
        EXPECT_TRUE(app.ctx().isMain);
        // The catalogue update (due at 3 s) meets the same server and fails with an alert, which
        // is modal; it is answered first, whenever a slow machine lets it arrive.
        for (int i = 0; i < 500 && app.net().inFlight() > 0; ++i) {
            app.advance(16);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        app.advance(100);
        while (app.backend().dialogs().openAlert()) app.backend().dialogs().dismissOpenAlert();
        EXPECT_TRUE(app.tap("store"));
        app.advance(1000);
        EXPECT_FALSE(app.ctx().isMain);
    }
}

} // namespace
