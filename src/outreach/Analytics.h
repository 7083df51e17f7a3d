// Per-day counts of what the user does, kept in "analytics.dat" and sent to the maker's
// analytics endpoint now and then.
//
//   ctx.analytics->add("Просмотр: " + id);   // counted under today's "2014-2-24", saved at once
//   ctx.analytics->sendEarlierDays();         // at start and resume: post the days before today
//
// Nothing that identifies the child or the device goes out: each post carries random
// identifiers, and only the counts. The store goes out one day per post, so no post outgrows
// the server's limit. Only an answer that says the counts were stored (2xx) takes off exactly
// what that post carried; on any other answer, or none, the counts stay.
//
// A post is idempotent: its random "post_id" and the counts it carried are kept in
// "analytics.post" until a 2xx answer, and a post whose answer was lost (or refused) is sent
// again with the same post_id and the same counts, which the server stores once.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Http.h"
#include "platform/System.h"

namespace lumetta {

struct AppContext;

class Analytics {
public:
    using Today = std::function<platform::LocalDate()>;
    // A count that would pass this stays at it.
    static constexpr std::int64_t kMaxCount = std::numeric_limits<std::int64_t>::max();

    // Reads "analytics.dat" and "analytics.post"; a missing or unreadable file gives an empty
    // store. Without `today` the platform's local calendar decides the day.
    explicit Analytics(AppContext& ctx, Today today = {});
    ~Analytics();

    // An empty event text is ignored. The first event of a day sends the days before it.
    void add(const std::string& event);
    // Sends the whole store with this identifier, a day per post, the next after each 2xx;
    // none or empty sends nothing. A post while another is on its way is dropped.
    void post(const std::optional<std::string>& identifier);
    // The app's own sending rule: when counts of days before today are stored (or a post
    // waits for its answer), send them with a fresh random identifier.
    void sendEarlierDays();

    // day key -> (event text -> count)
    const nlohmann::json& data() const { return m_data; }
    // What a stored table holds that the store can keep: days that are objects, counts of at
    // least 1 (one beyond a 64-bit integer is the largest count). `dropped` counts the rest.
    static nlohmann::json storeFrom(const nlohmann::json& table, int& dropped);
    // "{year}-{month}-{day}" without leading zeros.
    static std::string dayKey(const platform::LocalDate& date);
    // 32 random lower case hex digits.
    static std::string randomIdentifier();

private:
    struct Pending {
        std::string postId;
        std::string identifier;
        std::string day;
        nlohmann::json counts;
    };

    void save();
    void savePending();
    void loadPending();
    void sendParts(const std::string& identifier, bool includeToday);
    void sendPending(bool includeToday);
    std::optional<std::string> oldestDay(bool includeToday) const;
    void takeOff(const std::string& day, const nlohmann::json& sent);

    AppContext& m_ctx;
    Today m_today;
    nlohmann::json m_data = nlohmann::json::object();
    std::optional<Pending> m_pending;
    std::string m_lastDay; // the day of the last event this run
    platform::HttpTransferPtr m_inFlight; // cancelled if the app goes first
    bool m_posting = false;
};

} // namespace lumetta
