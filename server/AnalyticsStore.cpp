#include "AnalyticsStore.h"

#include <cmath>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "JsonBody.h"

namespace lumetta::server {

namespace {

// A day key as the app forms it: year-month-day in plain decimals, e.g. 2014-2-24.
bool isDayKey(const std::string& day)
{
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int part = 0;
    for (char c : day) {
        if (c == '-') {
            if (++part > 2)
                return false;
        } else if (c >= '0' && c <= '9') {
            if (++digits[part] > 4)
                return false;
            parts[part] = parts[part] * 10 + (c - '0');
        } else {
            return false;
        }
    }
    return part == 2 && digits[0] == 4 && digits[1] >= 1 && digits[1] <= 2 && digits[2] >= 1 && digits[2] <= 2
        && parts[1] >= 1 && parts[1] <= 12 && parts[2] >= 1 && parts[2] <= 31;
}

std::optional<int64_t> wholeCount(const nlohmann::json& value)
{
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= INT64_MAX ? std::optional<int64_t>(value.get<uint64_t>()) : std::nullopt;
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float()) {
        double d = value.get<double>();
        if (std::isfinite(d) && d == std::floor(d) && d < 9.0e15)
            return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

} // namespace

std::optional<AnalyticsPost> parseAnalyticsPost(const std::string& body, std::string* problem)
{
    auto fail = [&](const std::string& why) {
        refuse(problem, why);
        return std::optional<AnalyticsPost>();
    };
    auto parsed = parseJsonObject(body, problem);
    if (!parsed)
        return std::nullopt;
    auto& json = *parsed;

    AnalyticsPost post;
    if (!json.contains("identifier") || !json["identifier"].is_string() || json["identifier"].get<std::string>().empty())
        return fail("identifier must be a non-empty string");
    post.identifier = json["identifier"].get<std::string>();
    for (const char* name : {"appname", "platform"}) {
        if (!json.contains(name))
            continue;
        if (!json[name].is_string())
            return fail(std::string(name) + " must be a string");
        (std::string(name) == "appname" ? post.appname : post.platform) = json[name].get<std::string>();
    }
    if (!json.contains("data") || !json["data"].is_object())
        return fail("data must be an object of days");
    for (auto day = json["data"].begin(); day != json["data"].end(); ++day) {
        if (!isDayKey(day.key()))
            return fail("bad day key: " + day.key());
        if (!day.value().is_object())
            return fail("the counts of " + day.key() + " must be an object");
        for (auto event = day.value().begin(); event != day.value().end(); ++event) {
            if (event.key().empty())
                return fail("empty event text under " + day.key());
            auto count = wholeCount(event.value());
            if (!count || *count < 1)
                return fail("count of \"" + event.key() + "\" must be a whole number of at least 1");
            post.counts.push_back({day.key(), event.key(), *count});
        }
    }
    return post;
}

bool AnalyticsStore::add(const AnalyticsPost& post)
{
    auto lock = m_db.lock();
    if (!m_db.execute("BEGIN IMMEDIATE"))
        return false;
    Statement upsert(m_db, "INSERT INTO analytics (identifier, day, event, count, appname, platform) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
                           "ON CONFLICT (identifier, day, event) DO UPDATE SET "
                           "count = count + excluded.count, "
                           "appname = COALESCE(excluded.appname, appname), "
                           "platform = COALESCE(excluded.platform, platform), "
                           "updated_at = datetime('now')");
    bool ok = upsert.valid();
    for (const auto& row : post.counts) {
        if (!ok)
            break;
        upsert.reset();
        upsert.bind(1, post.identifier);
        upsert.bind(2, row.day);
        upsert.bind(3, row.event);
        upsert.bind(4, row.count);
        if (post.appname)
            upsert.bind(5, *post.appname);
        if (post.platform)
            upsert.bind(6, *post.platform);
        ok = upsert.step() == SQLITE_DONE;
    }
    m_db.execute(ok ? "COMMIT" : "ROLLBACK");
    return ok;
}

std::optional<int64_t> AnalyticsStore::count(const std::string& identifier, const std::string& day,
                                             const std::string& event)
{
    auto lock = m_db.lock();
    Statement st(m_db, "SELECT count FROM analytics WHERE identifier = ?1 AND day = ?2 AND event = ?3");
    st.bind(1, identifier);
    st.bind(2, day);
    st.bind(3, event);
    if (st.step() != SQLITE_ROW)
        return std::nullopt;
    return st.columnInt(0);
}

} // namespace lumetta::server
