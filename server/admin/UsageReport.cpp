/*
 * Turns the page's query parameters into a checked selection, daily event counts into series with
 * one count per day, and the result into JSON or CSV. The table in eventKinds drives the
 * recognition of events, the names a query may use and the labels shown. Selection and report must
 * agree on the range, since every series is indexed by days after its first day.
 */
#include "UsageReport.h"

#include <algorithm>
#include <limits>

#include "CivilDay.h"

namespace lumetta::server::admin {

namespace {

const EventKindInfo& infoOf(EventKind kind)
{
    for (const auto& info : eventKinds())
        if (info.kind == kind)
            return info;
    // The last entry of the table is Other, so it has to stay last for this fallback to hold.
    return eventKinds().back();
}

std::string csvCell(const std::string& text)
{
    std::string cell = text;
    // A leading =, +, - or @ (or a tab or CR) starts a formula in a spreadsheet: an event text
    // comes from any device, so it is kept as text.
    const bool formula = !cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos;
    // The apostrophe makes a spreadsheet show the text: =1+1 becomes '=1+1, and such a cell is
    // then quoted whether or not it needs it.
    if (formula)
        cell.insert(cell.begin(), '\'');
    if (!formula && cell.find_first_of(",\"\r\n") == std::string::npos)
        return cell;
    std::string quoted = "\"";
    // A quote inside the cell is doubled, so a "b" is written as "a ""b""".
    for (char c : cell) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

} // namespace

const std::vector<EventKindInfo>& eventKinds()
{
    // Built once on first use and never changed, so references into it, such as those infoOf
    // returns, stay valid.
    static const std::vector<EventKindInfo> kinds = {
        {EventKind::Download, "download", "Downloads", "Загрузка: ", true},
        {EventKind::View, "view", "Views", "Просмотр: ", true},
        {EventKind::Favourite, "favourite", "Favourites", "Любимый: ", true},
        {EventKind::Share, "share", "Shares", "Share to ", false},
        {EventKind::MoreGames, "moregames", "More games visits", "Переход: ", false},
        {EventKind::Other, "other", "Other events", "", false},
    };
    return kinds;
}

std::pair<EventKind, std::string> classifyEvent(const std::string& event)
{
    for (const auto& info : eventKinds()) {
        const std::string_view prefix = info.prefix;
        // The event must be longer than the prefix, so "Share to " alone counts as Other.
        // "Загрузка: lamp" gives Download and "lamp", while "Share to X" gives Share with no
        // episode. The empty prefix of Other is passed over, as it would match everything.
        if (!prefix.empty() && event.size() > prefix.size() && event.compare(0, prefix.size(), prefix) == 0)
            return {info.kind, info.namesEpisode ? event.substr(prefix.size()) : std::string()};
    }
    return {EventKind::Other, {}};
}

std::optional<UsageSelection> parseUsageSelection(const std::map<std::string, std::string>& query, unsigned maxDays,
                                                  std::string* problem)
{
    auto fail = [&](const std::string& why) {
        if (problem)
            *problem = why;
        return std::optional<UsageSelection>();
    };
    auto value = [&](const char* name) {
        auto it = query.find(name);
        return it == query.end() ? std::string() : it->second;
    };
    UsageSelection selection;
    selection.from = value("from");
    selection.to = value("to");
    auto first = civilDayFromIso(selection.from);
    auto last = civilDayFromIso(selection.to);
    if (!first || !last)
        return fail("from and to must be dates as YYYY-MM-DD");
    if (*first > *last)
        return fail("from must not be after to");
    // Both ends count: 2014-02-01 to 2014-02-28 is 28 days, accepted with maxDays 28 and refused
    // with 27. This also bounds the days a report has to lay out.
    if (*last - *first + 1 > maxDays)
        return fail("at most " + std::to_string(maxDays) + " days at once");
    const std::string kinds = value("kinds");
    // Each pass takes one name and moves past its comma, ending once at exceeds the length. Empty
    // names are passed over and repeats dropped, so "view,,share,view" selects View, then Share.
    // An empty list takes one pass and is refused below.
    for (size_t at = 0; at <= kinds.size();) {
        size_t comma = kinds.find(',', at);
        if (comma == std::string::npos)
            comma = kinds.size();
        const std::string name = kinds.substr(at, comma - at);
        at = comma + 1;
        if (name.empty())
            continue;
        auto known = std::find_if(eventKinds().begin(), eventKinds().end(),
                                  [&](const EventKindInfo& info) { return name == info.name; });
        if (known == eventKinds().end())
            return fail("unknown kind of event: " + name.substr(0, 40));
        if (std::find(selection.kinds.begin(), selection.kinds.end(), known->kind) == selection.kinds.end())
            selection.kinds.push_back(known->kind);
    }
    if (selection.kinds.empty())
        return fail("choose at least one kind of event");
    const std::string episodes = value("episodes");
    if (!episodes.empty() && episodes != "0" && episodes != "1")
        return fail("episodes must be 0 or 1");
    selection.perEpisode = episodes == "1";
    return selection;
}

UsageReport buildUsageReport(const std::vector<DailyCount>& rows, const UsageSelection& selection, size_t maxSeries)
{
    UsageReport report;
    const int64_t first = civilDayFromIso(selection.from).value_or(0);
    // An unreadable end falls back to the day before the first, so the loop adds no days and every
    // row is later out of range.
    const int64_t last = civilDayFromIso(selection.to).value_or(first - 1);
    for (int64_t day = first; day <= last; ++day)
        report.days.push_back(isoText(day));
    const size_t dayCount = report.days.size();

    // Keyed by (kind's place in the selection, episode), so series come out in the order chosen.
    std::map<std::pair<size_t, std::string>, UsageSeries> series;
    for (const auto& row : rows) {
        auto [kind, episode] = classifyEvent(row.event);
        auto chosen = std::find(selection.kinds.begin(), selection.kinds.end(), kind);
        if (chosen == selection.kinds.end())
            continue;
        auto day = civilDayFromIso(row.day);
        // Guards the index into counts below: a day that passes lies between 0 and dayCount - 1
        // after the first.
        if (!day || *day < first || *day > last)
            continue;
        const EventKindInfo& info = infoOf(kind);
        // Clearing the episode gives all rows of the kind the same key, so they add up in one
        // series.
        if (!selection.perEpisode || !info.namesEpisode)
            episode.clear();
        auto& line = series[{static_cast<size_t>(chosen - selection.kinds.begin()), episode}];
        // Empty counts mark a series the map has just created. An existing one cannot be empty, as
        // a row only gets here when the range has at least one day.
        if (line.counts.empty()) {
            line.kind = info.name;
            line.episode = episode;
            line.label = episode.empty() ? info.label : std::string(info.label) + " · " + episode;
            line.counts.assign(dayCount, 0);
        }
        // With a range from 1 February, a row of 3 February goes to index 2. Several rows may meet
        // in one cell, for instance different episodes when perEpisode is off.
        auto& cell = line.counts[static_cast<size_t>(*day - first)];
        cell = saturatingAdd(cell, row.count);
        line.total = saturatingAdd(line.total, row.count);
    }
    for (auto& [key, line] : series)
        report.series.push_back(std::move(line));
    if (report.series.size() > maxSeries) {
        // The busiest lines stay; the order among them is the chosen one again.
        std::vector<size_t> order(report.series.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Sorts positions, not series. Totals 5, 9, 5 with maxSeries 2 give 1, 0, 2, cut to 1, 0
        // and put back as 0, 1; the stable sort lets the earlier of two equal totals stay.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return report.series[a].total > report.series[b].total; });
        order.resize(maxSeries);
        std::sort(order.begin(), order.end());
        std::vector<UsageSeries> kept;
        for (size_t i : order)
            kept.push_back(std::move(report.series[i]));
        // Taken before the replacement: the moved-from series still count in the size, so this is
        // the number dropped.
        report.seriesLeftOut = report.series.size() - kept.size();
        report.series = std::move(kept);
    }
    return report;
}

nlohmann::json usageJson(const UsageReport& report)
{
    nlohmann::json series = nlohmann::json::array();
    for (const auto& line : report.series)
        series.push_back({{"label", line.label}, {"kind", line.kind}, {"episode", line.episode},
                          {"counts", line.counts}, {"total", line.total}});
    // rows_cut is passed on as the report holds it; buildUsageReport does not set it.
    return {{"days", report.days}, {"series", series}, {"series_left_out", report.seriesLeftOut},
            {"rows_cut", report.rowsCut}};
}

std::string usageCsv(const UsageReport& report)
{
    std::string csv = "day";
    for (const auto& line : report.series)
        csv += "," + csvCell(line.label);
    csv += "\r\n";
    for (size_t d = 0; d < report.days.size(); ++d) {
        csv += report.days[d];
        // Relies on every series having one count for each day, zeros included, which
        // buildUsageReport ensures when it creates a series.
        for (const auto& line : report.series)
            csv += "," + std::to_string(line.counts[d]);
        csv += "\r\n";
    }
    return csv;
}

} // namespace lumetta::server::admin
