// Per-day counts in "analytics.dat", and what a post sends and clears.
#include <filesystem>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <unistd.h>

#include "AppHarness.h"
#include "outreach/Analytics.h"
#include "screens/ScreensContext.h"

namespace {

using lumetta::Analytics;
using lumetta::testing::AppHarness;

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        app.writeStoredFile("lumetta.settings", "[]");
        app.start();
    }
    Analytics& analytics() { return *app.ctx().analytics; }
    void setDay(int year, int month, int day) { app.backend().system().setLocalDate({year, month, day}); }
    nlohmann::json stored() {
        return nlohmann::json::parse(app.readStoredFile("analytics.dat").value_or(""), nullptr, false);
    }
    std::string endpoint() { return app.ctx().settings.serverBase + "/analytics/"; }

    AppHarness app;
};

TEST_F(AnalyticsTest, CountsPerEventAndPerLocalDay) {
    setDay(2014, 2, 24);
    analytics().add("Просмотр: ep1");
    analytics().add("Просмотр: ep1");
    analytics().add("Просмотр: ep2");
    setDay(2014, 2, 25); // past midnight
    analytics().add("Просмотр: ep1");

    const nlohmann::json expected = {{"2014-2-24", {{"Просмотр: ep1", 2}, {"Просмотр: ep2", 1}}},
                                     {"2014-2-25", {{"Просмотр: ep1", 1}}}};
    EXPECT_EQ(analytics().data(), expected);
    EXPECT_EQ(stored(), expected);
    EXPECT_TRUE(app.containsLine(expected.dump())); // the whole store, at every event
}

TEST_F(AnalyticsTest, AnEmptyEventChangesNothing) {
    analytics().add("");
    EXPECT_TRUE(analytics().data().empty());
    EXPECT_FALSE(app.readStoredFile("analytics.dat"));
}

TEST(AnalyticsDayKey, HasNoLeadingZeros) {
    struct Case {
        platform::LocalDate date;
        const char* key;
    };
    for (const Case& c : {Case{{2014, 2, 24}, "2014-2-24"}, Case{{2015, 1, 5}, "2015-1-5"}, Case{{2020, 12, 31}, "2020-12-31"}})
        EXPECT_EQ(Analytics::dayKey(c.date), c.key);
}

bool isPostId(const nlohmann::json& id) {
    return id.is_string() && id.get<std::string>().size() == 32 &&
           id.get<std::string>().find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(AnalyticsTest, ThePostCarriesOnlyCountsWithJsonHeaders) {
    analytics().add("Загрузка: ep1");
    app.fakeHttp().answer(endpoint(), {.status = 200, .body = "ok"});
    analytics().post("abc");
    const auto sent = app.fakeHttp().requestsTo(endpoint());
    ASSERT_EQ(sent.size(), 1u);
    const auto& request = sent[0].request;
    EXPECT_EQ(request.method, "POST");
    const auto body = nlohmann::json::parse(request.body);
    EXPECT_EQ(body["identifier"], "abc");
    EXPECT_TRUE(isPostId(body["post_id"])) << body["post_id"];
    EXPECT_EQ(body["data"], analytics().data());
    const std::set<std::string> allowed = {"identifier", "post_id", "appname", "platform", "data"};
    for (const auto& [key, value] : body.items()) EXPECT_TRUE(allowed.count(key)) << key;

    std::map<std::string, std::string> headers(request.headers.begin(), request.headers.end());
    EXPECT_EQ(headers["Accept"], "application/json");
    EXPECT_EQ(headers["Content-Type"], "application/json");
    EXPECT_EQ(headers["Content-Length"], std::to_string(request.body.size()));
    EXPECT_FALSE(headers.count("Host"));
    EXPECT_EQ(headers.size(), 3u);
}

// Only an answer that says the counts were stored takes them off. A refused post (too large,
// a locked database) or a lost answer keeps them, and the resend is the same post: the same
// post_id with the same counts, so a server that did store it the first time stores it once.
TEST_F(AnalyticsTest, OnlyA2xxAnswerTakesTheCountsOffAndAResendIsTheSamePost) {
    struct Case {
        platform::headless::FakeAnswer answer;
        const char* line;
        bool cleared;
    };
    const Case cases[] = {
        {{.status = 200, .body = "ok"}, "[postAnalytics] Data is cleaned!", true},
        {{.status = 204}, "[postAnalytics] Data is cleaned!", true},
        {{.status = 413, .body = "too large"}, "[postAnalytics] Ошибка! HTTP 413", false},
        {{.status = 500, .body = "database is locked"}, "[postAnalytics] Ошибка! HTTP 500", false},
        {{.status = 302}, "[postAnalytics] Ошибка! HTTP 302", false},
        {{.status = 0, .networkError = true}, "[postAnalytics] Ошибка!", false},
    };
    for (const auto& c : cases) {
        analytics().add("Share to vk");
        const nlohmann::json before = analytics().data();
        const std::size_t earlier = app.fakeHttp().requestsTo(endpoint()).size();
        app.fakeHttp().answer(endpoint(), c.answer);
        analytics().post("id");
        app.advance(20);
        EXPECT_TRUE(app.containsLine(c.line)) << c.line;
        EXPECT_TRUE(app.containsLine("[postAnalytics] Response: " + c.answer.body));
        EXPECT_EQ(analytics().data().empty(), c.cleared) << c.line;
        EXPECT_EQ(stored().empty(), c.cleared) << c.line;

        app.fakeHttp().answer(endpoint(), {.status = 200});
        analytics().add("Share to vk"); // counted after the first post: not part of its resend
        analytics().post("other");
        app.advance(100);
        const auto sent = app.fakeHttp().requestsTo(endpoint());
        // A resend and then the event counted meanwhile in a post of its own; or one new post.
        ASSERT_EQ(sent.size(), earlier + (c.cleared ? 2 : 3)) << c.line;
        const auto first = nlohmann::json::parse(sent[earlier].request.body);
        const auto second = nlohmann::json::parse(sent[earlier + 1].request.body);
        if (!c.cleared) {
            EXPECT_EQ(second["post_id"], first["post_id"]) << c.line;
            EXPECT_EQ(second["identifier"], "id") << c.line;
            EXPECT_EQ(second["data"], before) << c.line;
            EXPECT_NE(nlohmann::json::parse(sent[earlier + 2].request.body)["post_id"], first["post_id"]) << c.line;
        } else {
            EXPECT_NE(second["post_id"], first["post_id"]) << c.line;
        }
        EXPECT_TRUE(analytics().data().empty()) << c.line;
    }
}

TEST_F(AnalyticsTest, EventsCountedWhileThePostTravelsWaitForTheNext) {
    setDay(2014, 2, 24);
    analytics().add("Просмотр: ep1");
    app.fakeHttp().answer(endpoint(), {.status = 200, .delayMs = 500});
    analytics().post("id");
    analytics().add("Просмотр: ep1");
    analytics().add("Просмотр: ep2");
    analytics().post("id"); // one on its way already: not sent twice
    app.advance(400);
    EXPECT_EQ(app.fakeHttp().requestsTo(endpoint()).size(), 1u);
    app.fakeHttp().answer(endpoint(), {.status = 0, .networkError = true});
    app.advance(200); // the first is answered; what came meanwhile goes next, and fails
    const nlohmann::json left = {{"2014-2-24", {{"Просмотр: ep1", 1}, {"Просмотр: ep2", 1}}}};
    EXPECT_EQ(analytics().data(), left);
    EXPECT_EQ(stored(), left);
}

// A large store (120 earlier days) goes out one day per post, oldest first, each post after
// the previous one's 2xx, so no single post outgrows the server's limit.
TEST(AnalyticsInParts, ManyEarlierDaysGoOutADayAPostOldestFirst) {
    AppHarness app;
    app.backend().system().setLocalDate({2014, 6, 30});
    nlohmann::json store = nlohmann::json::object();
    for (int d = 1; d <= 120; ++d) {
        const int month = 2 + (d - 1) / 30, day = 1 + (d - 1) % 30;
        store[Analytics::dayKey({2014, month, day})] = {{"Просмотр: ep1", d}};
    }
    store["2014-6-30"] = {{"Share to fb", 1}};
    app.writeStoredFile("lumetta.settings", "[]");
    app.writeStoredFile("analytics.dat", store.dump());
    const std::string endpoint = "http://127.0.0.1:8080/analytics/";
    app.fakeHttp().answer(endpoint, {.status = 200, .delayMs = 10});
    app.start();
    app.advance(120 * 40);

    const auto sent = app.fakeHttp().requestsTo(app.ctx().settings.serverBase + "/analytics/");
    ASSERT_EQ(sent.size(), 120u);
    std::set<std::string> postIds;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const auto body = nlohmann::json::parse(sent[i].request.body);
        ASSERT_EQ(body["data"].size(), 1u);
        const int month = 2 + static_cast<int>(i) / 30, day = 1 + static_cast<int>(i) % 30;
        EXPECT_TRUE(body["data"].contains(Analytics::dayKey({2014, month, day}))) << i;
        EXPECT_EQ(body["identifier"], nlohmann::json::parse(sent[0].request.body)["identifier"]);
        postIds.insert(body["post_id"].get<std::string>());
    }
    EXPECT_EQ(postIds.size(), 120u);
    const nlohmann::json today = {{"2014-6-30", {{"Share to fb", 1}}}};
    EXPECT_EQ(app.ctx().analytics->data(), today);
}

// A post whose answer was lost with the app is sent again at the next start with the same
// post_id and counts, though the counts have grown since.
TEST(AnalyticsInParts, AnUnansweredPostIsResentAfterARestartAsTheSamePost) {
    const std::string dir = ::testing::TempDir() + "analytics-resend-" + std::to_string(::getpid());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    nlohmann::json first;
    {
        AppHarness app({.documentsDir = dir});
        app.backend().system().setLocalDate({2014, 2, 25});
        app.writeStoredFile("lumetta.settings", "[]");
        app.writeStoredFile("analytics.dat", R"({"2014-2-24": {"Share to vk": 2}})");
        app.fakeHttp().answer("http://127.0.0.1:8080/analytics/", {.status = 200, .delayMs = 60000});
        app.start(); // the post goes out; the app ends before its answer
        const auto sent = app.fakeHttp().requestsTo(app.ctx().settings.serverBase + "/analytics/");
        ASSERT_EQ(sent.size(), 1u);
        first = nlohmann::json::parse(sent[0].request.body);
        app.ctx().analytics->add("Share to vk");
    }
    AppHarness app({.documentsDir = dir});
    app.backend().system().setLocalDate({2014, 2, 26});
    app.fakeHttp().answer("http://127.0.0.1:8080/analytics/", {.status = 200});
    app.start();
    app.advance(100);
    const auto sent = app.fakeHttp().requestsTo(app.ctx().settings.serverBase + "/analytics/");
    ASSERT_EQ(sent.size(), 2u); // the old post, then the day counted since
    const auto again = nlohmann::json::parse(sent[0].request.body);
    EXPECT_EQ(again["post_id"], first["post_id"]);
    EXPECT_EQ(again["identifier"], first["identifier"]);
    EXPECT_EQ(again["data"], first["data"]);
    const auto next = nlohmann::json::parse(sent[1].request.body);
    EXPECT_NE(next["post_id"], first["post_id"]);
    EXPECT_EQ(next["data"], nlohmann::json::parse(R"({"2014-2-25": {"Share to vk": 1}})"));
    EXPECT_TRUE(app.ctx().analytics->data().empty());

    AppHarness third({.documentsDir = dir}); // nothing waits now, and nothing is said about it
    third.start();
    EXPECT_FALSE(third.containsText("analytics.post"));
    EXPECT_TRUE(third.fakeHttp().requestsTo(third.ctx().settings.serverBase + "/analytics/").empty());
    std::filesystem::remove_all(dir);
}

// The first event of a new day, while the app stays open, sends the day before.
TEST_F(AnalyticsTest, TheFirstEventOfANewDaySendsTheDayBefore) {
    app.fakeHttp().answer(endpoint(), {.status = 200});
    setDay(2014, 2, 24);
    analytics().add("Просмотр: ep1");
    analytics().add("Просмотр: ep1");
    EXPECT_TRUE(app.fakeHttp().requestsTo(endpoint()).empty());
    setDay(2014, 2, 25);
    analytics().add("Просмотр: ep2");
    app.advance(20);
    const auto sent = app.fakeHttp().requestsTo(endpoint());
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(sent[0].request.body)["data"],
              nlohmann::json::parse(R"({"2014-2-24": {"Просмотр: ep1": 2}})"));
    EXPECT_EQ(analytics().data(), nlohmann::json::parse(R"({"2014-2-25": {"Просмотр: ep2": 1}})"));
}

TEST_F(AnalyticsTest, NoIdentifierSendsNothing) {
    analytics().add("Share to fb");
    analytics().post(std::nullopt);
    analytics().post("");
    EXPECT_TRUE(app.fakeHttp().requestsTo(endpoint()).empty());
    EXPECT_FALSE(analytics().data().empty());
}

// The app's own rule: a start that finds counts of an earlier day sends them, under an
// identifier made for that post alone; a start with only today's counts sends nothing.
TEST(AnalyticsAtStart, EarlierDaysAreSentOnceWithAFreshIdentifier) {
    struct Case {
        const char* stored;
        std::size_t posts;
    };
    for (const Case& c : {Case{R"({"2014-2-23": {"Share to vk": 2}})", 1}, Case{R"({"2014-2-24": {"Share to vk": 2}})", 0},
                          Case{"{}", 0}}) {
        std::vector<std::string> identifiers;
        for (int run = 0; run < 2; ++run) {
            AppHarness app;
            app.backend().system().setLocalDate({2014, 2, 24});
            app.writeStoredFile("analytics.dat", c.stored);
            app.start();
            const auto sent = app.fakeHttp().requestsTo(app.ctx().settings.serverBase + "/analytics/");
            ASSERT_EQ(sent.size(), c.posts) << c.stored;
            for (const auto& r : sent) identifiers.push_back(nlohmann::json::parse(r.request.body)["identifier"]);
        }
        if (identifiers.size() == 2) {
            EXPECT_NE(identifiers[0], identifiers[1]);
        }
    }
}

TEST(AnalyticsAtStart, ADamagedFileStartsEmpty) {
    AppHarness app;
    app.writeStoredFile("analytics.dat", R"({"2014-2-24": {"a": "x", "b": 2}, "bad": 3)");
    app.start();
    EXPECT_TRUE(app.ctx().analytics->data().empty());
}

// Counts stop at the largest 64-bit count instead of wrapping to a negative one (which the
// next start would drop), and a stored count beyond the range reads as the largest.
TEST(AnalyticsAtStart, CountsSaturateAtTheLargestCount) {
    struct Case {
        const char* stored;
        std::int64_t afterAdd;
    };
    const Case cases[] = {
        {"9223372036854775806", Analytics::kMaxCount},
        {"9223372036854775807", Analytics::kMaxCount},
        {"18446744073709551615", Analytics::kMaxCount},
        {"1e300", Analytics::kMaxCount},
        {"99999999999999999999999", Analytics::kMaxCount},
        {"41", 42},
    };
    for (const auto& c : cases) {
        AppHarness app;
        app.backend().system().setLocalDate({2014, 2, 24});
        app.writeStoredFile("lumetta.settings", "[]");
        app.writeStoredFile("analytics.dat", std::string(R"({"2014-2-24": {"Share to vk": )") + c.stored + "}}");
        app.start();
        app.ctx().analytics->add("Share to vk");
        const auto file = nlohmann::json::parse(app.readStoredFile("analytics.dat").value_or(""), nullptr, false);
        ASSERT_TRUE(file.is_object()) << c.stored;
        const auto& count = file["2014-2-24"]["Share to vk"];
        ASSERT_TRUE(count.is_number_integer()) << c.stored;
        EXPECT_EQ(count.get<std::int64_t>(), c.afterAdd) << c.stored;
    }
}

} // namespace
