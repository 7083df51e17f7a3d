// The usage page's series and CSV from the day rows.
#include <limits>

#include <gtest/gtest.h>

#include "UsageReport.h"

using namespace lumetta::server::admin;

namespace {

// The cases follow usage numbers from event names to CSV text: classifyEvent splits a name into a
// kind and an episode, buildUsageReport turns day rows into lines over a range, and usageCsv
// prints them. parseUsageSelection is tried apart, on maps of query values. The report cases share
// this selection of three days, 20 to 22 February 2014, and vary the kinds and whether each
// episode gets its own line.
UsageSelection week(std::vector<EventKind> kinds, bool perEpisode)
{
    return {"2014-02-20", "2014-02-22", std::move(kinds), perEpisode};
}

} // namespace

TEST(UsageReport, TheAppsEventsFallIntoTheirKinds)
{
    struct Case {
        const char* event;
        EventKind kind;
        const char* episode;
    };
    // A share or a link to another game has a kind but no episode. A known prefix with nothing
    // after it counts as Other, not as a download of a nameless episode.
    for (auto c : {Case{"Загрузка: lost_lamp", EventKind::Download, "lost_lamp"},
                   Case{"Просмотр: lost_lamp", EventKind::View, "lost_lamp"},
                   Case{"Любимый: robot_friend", EventKind::Favourite, "robot_friend"},
                   Case{"Share to vk", EventKind::Share, ""},
                   Case{"Переход: https://example.invalid/a", EventKind::MoreGames, ""},
                   Case{"Загрузка: ", EventKind::Other, ""},
                   Case{"something else", EventKind::Other, ""}}) {
        auto [kind, episode] = classifyEvent(c.event);
        EXPECT_EQ(kind, c.kind) << c.event;
        EXPECT_EQ(episode, c.episode) << c.event;
    }
}

TEST(UsageReport, ALineAKindOrAKindAndEpisodeWithADayForEveryDay)
{
    // The rows are not in day order, and the last lies one day past the selection, so its 9 must
    // not reach any line.
    const std::vector<DailyCount> rows = {{"2014-02-20", "Загрузка: a", 2}, {"2014-02-22", "Загрузка: b", 3},
                                          {"2014-02-22", "Просмотр: a", 1}, {"2014-02-21", "Share to fb", 4},
                                          {"2014-02-23", "Загрузка: a", 9}};
    auto summed = buildUsageReport(rows, week({EventKind::Download, EventKind::Share}, false), 40);
    EXPECT_EQ(summed.days, (std::vector<std::string>{"2014-02-20", "2014-02-21", "2014-02-22"}));
    ASSERT_EQ(summed.series.size(), 2u);
    EXPECT_EQ(summed.series[0].label, "Downloads");
    // Episodes a and b share one line here: 2 on the 20th, 3 on the 22nd, and a zero for the 21st,
    // which has no download row.
    EXPECT_EQ(summed.series[0].counts, (std::vector<int64_t>{2, 0, 3}));
    EXPECT_EQ(summed.series[1].label, "Shares");
    EXPECT_EQ(summed.series[1].total, 4);

    auto split = buildUsageReport(rows, week({EventKind::Download}, true), 40);
    ASSERT_EQ(split.series.size(), 2u);
    EXPECT_EQ(split.series[0].label, "Downloads · a");
    // Split by episode, the 3 of the 22nd moves to b's line, and a keeps a zero for that day.
    EXPECT_EQ(split.series[0].counts, (std::vector<int64_t>{2, 0, 0}));
    EXPECT_EQ(split.series[1].episode, "b");
}

TEST(UsageReport, PastTheBoundTheBusiestLinesStayInTheirOrder)
{
    std::vector<DailyCount> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back({"2014-02-20", "Просмотр: e" + std::to_string(i), i == 3 ? 100 : i});
    // Ten episodes compete for three lines. Their totals are their own numbers, except for e3 with
    // 100, so e3, e9 and e8 are the busiest.
    auto report = buildUsageReport(rows, week({EventKind::View}, true), 3);
    ASSERT_EQ(report.series.size(), 3u);
    EXPECT_EQ(report.seriesLeftOut, 7u);
    // The lines kept are not sorted by total: e8 with 8 stays ahead of e9 with 9, as in the rows.
    EXPECT_EQ(report.series[0].episode, "e3");
    EXPECT_EQ(report.series[1].episode, "e8");
    EXPECT_EQ(report.series[2].episode, "e9");
}

TEST(UsageReport, SumsStayAtTheLargestNumber)
{
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    // Both episodes fall on the same day and into the same line, so adding 5 would pass the 64-bit
    // limit. The day's count and the line's total must each stop there.
    auto report = buildUsageReport({{"2014-02-20", "Загрузка: a", kMost}, {"2014-02-20", "Загрузка: b", 5}},
                                   week({EventKind::Download}, false), 40);
    EXPECT_EQ(report.series[0].counts[0], kMost);
    EXPECT_EQ(report.series[0].total, kMost);
}

TEST(UsageReport, CsvKeepsTextThatLooksLikeAFormulaAsText)
{
    auto report = buildUsageReport({{"2014-02-20", "Загрузка: =HYPERLINK(\"x\")", 1}, {"2014-02-21", "Загрузка: a,b", 2}},
                                   week({EventKind::Download}, true), 40);
    // A built label starts with the kind's name, so the formula is put in by hand to make the cell
    // begin with an equals sign.
    report.series[0].label = "=HYPERLINK(\"x\")";
    // The apostrophe makes a spreadsheet read the cell as text. Inner quotes are doubled, the
    // label with a comma is quoted, and lines end in CRLF.
    EXPECT_EQ(usageCsv(report), "day,\"'=HYPERLINK(\"\"x\"\")\",\"Downloads · a,b\"\r\n"
                                "2014-02-20,1,0\r\n2014-02-21,0,2\r\n2014-02-22,0,0\r\n");
}

TEST(UsageReport, TheQueryIsCheckedBeforeAnythingIsRead)
{
    struct Case {
        std::map<std::string, std::string> query;
        const char* problem;
    };
    // Each query has one thing wrong, so the problem text can be matched to its cause.
    const Case cases[] = {
        {{{"from", "2014-02-20"}, {"to", "2014-02-19"}, {"kinds", "view"}}, "from must not be after to"},
        {{{"from", "2014-02-20' OR 1=1 --"}, {"to", "2014-02-21"}, {"kinds", "view"}}, "from and to must be dates"},
        {{{"from", "2010-01-01"}, {"to", "2014-02-21"}, {"kinds", "view"}}, "at most 366 days"},
        {{{"from", "2014-02-20"}, {"to", "2014-02-21"}, {"kinds", "view,drop table"}}, "unknown kind of event"},
        {{{"from", "2014-02-20"}, {"to", "2014-02-21"}}, "choose at least one kind"},
        {{{"from", "2014-02-20"}, {"to", "2014-02-21"}, {"kinds", "view"}, {"episodes", "yes"}}, "episodes must be 0 or 1"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(parseUsageSelection(c.query, 366, &problem));
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
    auto fine = parseUsageSelection({{"from", "2014-02-20"}, {"to", "2014-02-21"}, {"kinds", "view,download,view"}, {"episodes", "1"}},
                                    366, nullptr);
    ASSERT_TRUE(fine);
    // The repeated view is kept once, and the kinds stay in the order they were first named.
    EXPECT_EQ(fine->kinds, (std::vector<EventKind>{EventKind::View, EventKind::Download}));
    EXPECT_TRUE(fine->perEpisode);
}
