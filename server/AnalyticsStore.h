// The analytics post and where its counts go: one row per (device identifier, day, event),
// each post adding to the counts already there.
//
//   std::string problem;
//   if (auto post = parseAnalyticsPost(body, &problem)) store.add(*post);  // else 400 with problem
//
// The body is what the app's event store sends:
//   {"identifier": "...", "appname": "...", "platform": "...", "post_id": "<32 lower case hex>",
//    "data": {"2014-2-24": {"Просмотр: lost_lamp": 2}}}
// "post_id" is optional. A post whose answer was lost is sent again with the same post_id; it is
// stored once, so its counts are not added twice. Day keys are stored as the app writes them
// ("2014-02-24" is kept as "2014-2-24").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Database.h"

namespace lumetta::server {

struct AnalyticsCount {
    std::string day;      // as the app writes it: "2014-2-24"
    std::string isoDay;   // the same day as "2014-02-24", for comparing and ordering days
    std::string event;
    int64_t count = 0;
};

struct AnalyticsPost {
    std::string identifier;
    std::optional<std::string> appname;
    std::optional<std::string> platform;
    std::optional<std::string> postId;
    std::vector<AnalyticsCount> counts;
};

std::optional<AnalyticsPost> parseAnalyticsPost(const std::string& body, std::string* problem);

class AnalyticsStore {
public:
    explicit AnalyticsStore(Database& db)
        : m_db(db)
    {
    }

    enum class Result { Stored, AlreadyStored, Failed };

    // All rows of the post or none; Stored only once the transaction has committed. A count that
    // would pass the largest 64-bit integer stays at it.
    // On failure *why (when given) gets the database's reason.
    Result add(const AnalyticsPost& post, std::string* why = nullptr);
    std::optional<int64_t> count(const std::string& identifier, const std::string& day, const std::string& event);

private:
    Database& m_db;
};

} // namespace lumetta::server
