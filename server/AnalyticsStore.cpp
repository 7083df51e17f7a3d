/*
 * Turns the JSON body of an analytics post into checked rows and adds them to the analytics table.
 * Parsing touches no database and gives a post only when every field it reads passes, so add() can
 * bind the values without looking at them again. add() runs one transaction under the database's
 * lock: it claims the post_id, upserts row by row, then commits. count() reads a single row back
 * under the same lock.
 */
#include "AnalyticsStore.h"

#include <cmath>

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include "DayKey.h"
#include "JsonBody.h"

namespace lumetta::server {

namespace {

bool isPostId(const std::string& text)
{
    return text.size() == 32 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Gives a JSON number as a 64-bit count, or none. Zero and negative numbers pass here; the caller
// turns them away with its own test for at least 1.
std::optional<int64_t> wholeCount(const nlohmann::json& value)
{
    // Tested before is_number_integer(), which is true for unsigned numbers too and would let a
    // value above INT64_MAX wrap to a negative one.
    if (value.is_number_unsigned())
        return value.get<uint64_t>() <= INT64_MAX ? std::optional<int64_t>(value.get<uint64_t>()) : std::nullopt;
    if (value.is_number_integer())
        return value.get<int64_t>();
    // A count written as 2.0 arrives as a float and gives 2, while 2.5 gives none. The bound lies
    // just under 2^53 (about 9.007e15), up to which a double holds every whole number exactly.
    if (value.is_number_float()) {
        double d = value.get<double>();
        // Bounded on both sides: a float beyond a 64-bit integer cannot be converted to one.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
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
    // The parser is handed problem itself, so the return below adds no reason of its own.
    auto parsed = parseJsonObject(body, problem);
    if (!parsed)
        return std::nullopt;
    auto& json = *parsed;

    AnalyticsPost post;
    // The order of the tests matters: operator[] would insert a null for a missing key, and
    // get<std::string>() throws on a value that is not a string.
    if (!json.contains("identifier") || !json["identifier"].is_string() || json["identifier"].get<std::string>().empty())
        return fail("identifier must be a non-empty string");
    post.identifier = json["identifier"].get<std::string>();
    if (holdsNul(post.identifier))
        return fail("identifier must not hold a NUL character");
    // Without a post_id the post is still accepted, but add() then has nothing to recognise a
    // repeat by and counts it again.
    if (json.contains("post_id")) {
        if (!json["post_id"].is_string() || !isPostId(json["post_id"].get<std::string>()))
            return fail("post_id must be 32 lower case hex digits");
        post.postId = json["post_id"].get<std::string>();
    }
    for (const char* name : {"appname", "platform"}) {
        if (!json.contains(name))
            continue;
        if (!json[name].is_string() || holdsNul(json[name].get<std::string>()))
            return fail(std::string(name) + " must be a string without NUL characters");
        (std::string(name) == "appname" ? post.appname : post.platform) = json[name].get<std::string>();
    }
    if (!json.contains("data") || !json["data"].is_object())
        return fail("data must be an object of days");
    // "2014-02-24" and "2014-2-24" in one post become two rows with the same day; the upsert in
    // add() sums them, so 2 and 3 end as 5. An empty data object gives a post without rows.
    for (auto day = json["data"].begin(); day != json["data"].end(); ++day) {
        auto dayKey = normaliseDayKey(day.key());
        if (!dayKey)
            return fail("bad day key: " + day.key());
        if (!day.value().is_object())
            return fail("the counts of " + day.key() + " must be an object");
        for (auto event = day.value().begin(); event != day.value().end(); ++event) {
            if (event.key().empty())
                return fail("empty event text under " + day.key());
            if (holdsNul(event.key()))
                return fail("an event text under " + day.key() + " holds a NUL character");
            auto count = wholeCount(event.value());
            if (!count || *count < 1)
                return fail("count of \"" + event.key() + "\" must be a whole number of at least 1 that fits 64 bits");
            // isoDay() is dereferenced unchecked, so it has to give a value for each key that
            // normaliseDayKey() returns.
            post.counts.push_back({*dayKey, *isoDay(*dayKey), event.key(), *count});
        }
    }
    return post;
}

AnalyticsStore::Result AnalyticsStore::add(const AnalyticsPost& post, std::string* why)
{
    // Held until the return, so that no other holder of this lock can run statements between BEGIN
    // and COMMIT.
    auto lock = m_db.lock();
    // Whatever fails from here on, nothing of the post stays: not its rows, not its post_id.
    auto fail = [&] {
        // Read before the ROLLBACK, which runs on the same connection and could replace the error.
        if (why)
            *why = m_db.lastError();
        m_db.execute("ROLLBACK");
        return Result::Failed;
    };
    // IMMEDIATE takes SQLite's write lock at once, so a competing writer shows here and not
    // halfway through the rows.
    if (!m_db.execute("BEGIN IMMEDIATE"))
        return fail();
    if (post.postId) {
        Statement claim(m_db, "INSERT OR IGNORE INTO analytics_posts (identifier, post_id) VALUES (?1, ?2)");
        claim.bind(1, post.identifier);
        claim.bind(2, *post.postId);
        if (!claim.valid() || claim.step() != SQLITE_DONE)
            return fail();
        // OR IGNORE makes a pair that is already stored a success with zero changed rows, so
        // step() cannot tell a repeat from a new post; only the change count does.
        if (sqlite3_changes(m_db.handle()) == 0) {
            m_db.execute("ROLLBACK");
            return Result::AlreadyStored;
        }
    }
    // The overflow test subtracts because the sum itself could pass the limit: with max - 1 stored
    // and 5 added, max - 1 > max - 5 holds and max is written. COALESCE keeps the stored appname
    // or platform when the post has none.
    Statement upsert(m_db, "INSERT INTO analytics (identifier, day, event, count, appname, platform, day_date) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                           "ON CONFLICT (identifier, day, event) DO UPDATE SET "
                           "count = CASE WHEN count > 9223372036854775807 - excluded.count "
                           "THEN 9223372036854775807 ELSE count + excluded.count END, "
                           "appname = COALESCE(excluded.appname, appname), "
                           "platform = COALESCE(excluded.platform, platform), "
                           "day_date = excluded.day_date, updated_at = datetime('now')");
    if (!upsert.valid())
        return fail();
    for (const auto& row : post.counts) {
        // SQLite refuses new bindings on a statement that has been stepped until it is reset.
        upsert.reset();
        upsert.bind(1, post.identifier);
        upsert.bind(2, row.day);
        upsert.bind(3, row.event);
        upsert.bind(4, row.count);
        // Left unbound, the parameter is NULL, which the COALESCE above relies on.
        if (post.appname)
            upsert.bind(5, *post.appname);
        if (post.platform)
            upsert.bind(6, *post.platform);
        upsert.bind(7, row.isoDay);
        if (upsert.step() != SQLITE_DONE)
            return fail();
    }
    // COMMIT is where a full disk shows: its result decides the answer.
    if (!m_db.execute("COMMIT"))
        return fail();
    return Result::Stored;
}

// The day must be in the stored form: "2014-02-24" finds nothing where "2014-2-24" does. None
// means no such row or a query that failed.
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
