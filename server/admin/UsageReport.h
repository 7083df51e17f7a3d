// The usage page's numbers: the day rows of the chosen events turned into one series a line of
// the chart (a kind of event, or a kind and an episode), with the same numbers as CSV.
//
//   auto selection = parseUsageSelection(query, maxDays, &problem);     // from, to, kinds, episodes
//   auto rows = queries.dailyCounts(selection->from, selection->to, kMaxRows);
//   auto report = buildUsageReport(*rows, *selection, maxSeries);
//   answer(usageJson(report)); // or usageCsv(report)
//
// The kinds are the app's events: "Загрузка: " + id (downloads), "Просмотр: " + id (views),
// "Любимый: " + id (favourites), "Share to " + network (shares), "Переход: " + link (More games
// visits); anything else is "other".
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "UsageQueries.h"

namespace lumetta::server::admin {

enum class EventKind { Download, View, Favourite, Share, MoreGames, Other };

struct EventKindInfo {
    EventKind kind;
    const char* name;     // in the page's query: "download", ...
    const char* label;    // in the legend and the CSV
    const char* prefix;   // of the app's event text; empty for Other
    bool namesEpisode;
};

const std::vector<EventKindInfo>& eventKinds();
// The kind of an event text and the episode it names (empty when it names none).
std::pair<EventKind, std::string> classifyEvent(const std::string& event);

struct UsageSelection {
    std::string from;   // ISO days, both included
    std::string to;
    std::vector<EventKind> kinds;
    bool perEpisode = false;
};

// From the query's "from", "to", "kinds" (comma separated names) and "episodes" ("1" splits
// the kinds that name an episode); none with the reason for anything else.
std::optional<UsageSelection> parseUsageSelection(const std::map<std::string, std::string>& query, unsigned maxDays,
                                                  std::string* problem);

struct UsageSeries {
    std::string label;
    std::string kind;
    std::string episode;
    std::vector<int64_t> counts;   // one per day of the range
    int64_t total = 0;
};

struct UsageReport {
    std::vector<std::string> days;
    std::vector<UsageSeries> series;
    size_t seriesLeftOut = 0;   // the quietest, past the chart's bound
    bool rowsCut = false;       // the query's row bound was reached
};

UsageReport buildUsageReport(const std::vector<DailyCount>& rows, const UsageSelection& selection, size_t maxSeries);
nlohmann::json usageJson(const UsageReport& report);
// A header line "day," + the labels, then a line a day; cells that a spreadsheet would take for
// a formula are quoted and start with an apostrophe.
std::string usageCsv(const UsageReport& report);

} // namespace lumetta::server::admin
