// Per-day counts of what the user does, kept in "analytics.dat" and sent to the maker's
// analytics endpoint now and then.
//
//   ctx.analytics->add("Просмотр: " + id);   // counted under today's "2014-2-24", saved at once
//   ctx.analytics->sendEarlierDays();         // at start: post when days before today wait
//
// Nothing that identifies the child or the device goes out: each post carries a fresh random
// identifier, and only the counts. A successful answer takes off exactly what was sent, so an
// event counted while the post was on its way waits for the next one.
#pragma once

#include <functional>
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

    // Reads "analytics.dat"; a missing or unreadable file gives an empty store. Without `today`
    // the platform's local calendar decides the day.
    explicit Analytics(AppContext& ctx, Today today = {});
    ~Analytics();

    // An empty event text is ignored.
    void add(const std::string& event);
    // Sends the whole store with this identifier; none or empty sends nothing. A post while
    // another is on its way is dropped: both would carry the same counts.
    void post(const std::optional<std::string>& identifier);
    // The app's own sending rule: when counts of a day before today are stored, post them all
    // with a fresh random identifier.
    void sendEarlierDays();

    // day key -> (event text -> count)
    const nlohmann::json& data() const { return m_data; }
    // "{year}-{month}-{day}" without leading zeros.
    static std::string dayKey(const platform::LocalDate& date);

private:
    void save();
    void takeOff(const nlohmann::json& sent);
    static std::string randomIdentifier();

    AppContext& m_ctx;
    Today m_today;
    nlohmann::json m_data = nlohmann::json::object();
    platform::HttpTransferPtr m_inFlight; // cancelled if the app goes first
    bool m_posting = false;
};

} // namespace lumetta
