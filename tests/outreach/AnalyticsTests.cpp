// Per-day counts in "analytics.dat", and what a post sends and clears.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "outreach/Analytics.h"
#include "shell/AppContext.h"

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
    EXPECT_EQ(body["data"], analytics().data());
    const std::set<std::string> allowed = {"identifier", "appname", "platform", "data"};
    for (const auto& [key, value] : body.items()) EXPECT_TRUE(allowed.count(key)) << key;

    std::map<std::string, std::string> headers(request.headers.begin(), request.headers.end());
    EXPECT_EQ(headers["Accept"], "application/json");
    EXPECT_EQ(headers["Content-Type"], "application/json");
    EXPECT_EQ(headers["Content-Length"], std::to_string(request.body.size()));
    EXPECT_FALSE(headers.count("Host"));
    EXPECT_EQ(headers.size(), 3u);
}

TEST_F(AnalyticsTest, AnErrorStatusStillClearsButANetworkErrorKeeps) {
    struct Case {
        platform::headless::FakeAnswer answer;
        const char* line;
        bool cleared;
    };
    const Case cases[] = {
        {{.status = 500, .body = "oops"}, "[postAnalytics] Data is cleaned!", true},
        {{.status = 0, .networkError = true}, "[postAnalytics] Ошибка!", false},
    };
    for (const auto& c : cases) {
        analytics().add("Share to vk");
        app.fakeHttp().answer(endpoint(), c.answer);
        analytics().post("id");
        app.advance(20);
        EXPECT_TRUE(app.containsLine(c.line));
        EXPECT_TRUE(app.containsLine("[postAnalytics] Response: " + c.answer.body));
        EXPECT_EQ(analytics().data().empty(), c.cleared) << c.line;
        EXPECT_EQ(stored().empty(), c.cleared) << c.line;
        app.fakeHttp().answer(endpoint(), {.status = 200});
        analytics().post("id");
        app.advance(20);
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
    app.advance(600);
    EXPECT_EQ(app.fakeHttp().requestsTo(endpoint()).size(), 1u);
    const nlohmann::json left = {{"2014-2-24", {{"Просмотр: ep1", 1}, {"Просмотр: ep2", 1}}}};
    EXPECT_EQ(analytics().data(), left);
    EXPECT_EQ(stored(), left);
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
        if (identifiers.size() == 2) EXPECT_NE(identifiers[0], identifiers[1]);
    }
}

TEST(AnalyticsAtStart, ADamagedFileStartsEmpty) {
    AppHarness app;
    app.writeStoredFile("analytics.dat", R"({"2014-2-24": {"a": "x", "b": 2}, "bad": 3)");
    app.start();
    EXPECT_TRUE(app.ctx().analytics->data().empty());
}

} // namespace
