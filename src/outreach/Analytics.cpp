#include "outreach/Analytics.h"

#include <cmath>
#include <random>
#include <tuple>

#include "shell/AppContext.h"
#include "shell/LocalFs.h"

namespace lumetta {

namespace {

const char* const kFile = "analytics.dat";
const char* const kPendingFile = "analytics.post";

// A stored count as the store can hold it: a whole number of at least 1; one beyond a 64-bit
// integer is the largest count, since it was at least that many.
std::optional<std::int64_t> storedCount(const nlohmann::json& count) {
    if (count.is_number_unsigned()) {
        const auto v = count.get<std::uint64_t>();
        if (v < 1) return std::nullopt;
        return v > static_cast<std::uint64_t>(Analytics::kMaxCount) ? Analytics::kMaxCount : static_cast<std::int64_t>(v);
    }
    if (count.is_number_integer()) {
        const auto v = count.get<std::int64_t>();
        return v >= 1 ? std::optional(v) : std::nullopt;
    }
    if (count.is_number_float()) {
        const double v = count.get<double>();
        if (!(v >= 1) || v != std::floor(v)) return std::nullopt; // NaN, fractions, below 1
        return v >= 9223372036854775807.0 ? Analytics::kMaxCount : static_cast<std::int64_t>(v);
    }
    return std::nullopt;
}

} // namespace

nlohmann::json Analytics::storeFrom(const nlohmann::json& table, int& dropped) {
    nlohmann::json data = nlohmann::json::object();
    if (!table.is_object()) {
        ++dropped;
        return data;
    }
    for (const auto& [day, counts] : table.items()) {
        if (!counts.is_object()) {
            ++dropped;
            continue;
        }
        for (const auto& [event, count] : counts.items()) {
            if (auto n = storedCount(count); n && !event.empty()) data[day][event] = *n;
            else ++dropped;
        }
    }
    return data;
}

namespace {

// Day keys in calendar order; a key that is no date sorts after every date, by its text.
std::tuple<bool, int, int, int, std::string> dayOrder(const std::string& key) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (std::sscanf(key.c_str(), "%d-%d-%d%c", &y, &m, &d, &tail) == 3) return {false, y, m, d, {}};
    return {true, 0, 0, 0, key};
}

bool isSuccess(int status) { return status >= 200 && status < 300; }

} // namespace

Analytics::Analytics(AppContext& ctx, Today today) : m_ctx(ctx), m_today(std::move(today)) {
    if (!m_today) m_today = [&system = ctx.platform.system] { return system.localDate(); };
    if (auto table = m_ctx.localfs->loadTable(kFile)) {
        int dropped = 0;
        m_data = storeFrom(*table, dropped);
        if (dropped > 0) {
            // What was left out stays in "analytics.dat.damaged" once the store is next saved.
            m_ctx.log("[postAnalytics] в analytics.dat пропущено записей: " + std::to_string(dropped));
            m_ctx.localfs->markDamaged(kFile);
        }
    }
    loadPending();
}

Analytics::~Analytics() {
    if (m_inFlight) m_inFlight->cancel();
}

std::string Analytics::dayKey(const platform::LocalDate& date) {
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

void Analytics::add(const std::string& event) {
    if (event.empty()) return;
    const std::string today = dayKey(m_today());
    auto& count = m_data[today][event];
    const std::int64_t before = count.is_number_integer() ? count.get<std::int64_t>() : 0;
    count = before < kMaxCount ? before + 1 : kMaxCount;
    m_ctx.log(m_data.dump());
    save();

    // A day has turned while the app was open: the days before it are complete now.
    const bool newDay = !m_lastDay.empty() && m_lastDay != today;
    m_lastDay = today;
    if (newDay) sendEarlierDays();
}

void Analytics::save() {
    // A failed write keeps the counts in memory only; the next event tries again.
    m_ctx.localfs->saveTable(m_data, kFile);
}

void Analytics::loadPending() {
    auto table = m_ctx.localfs->loadTable(kPendingFile);
    if (!table || (table->is_object() && table->empty())) return; // no post waits for its answer
    const auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = table->find(key);
        if (it == table->end() || !it->is_string() || it->get<std::string>().empty()) return std::nullopt;
        return it->get<std::string>();
    };
    // What cannot be read is kept as "analytics.post.damaged" when the next post is written.
    if (!table->is_object()) {
        m_ctx.log("[postAnalytics] analytics.post не читается и пропущен");
        m_ctx.localfs->markDamaged(kPendingFile);
        return;
    }
    auto postId = text("post_id"), identifier = text("identifier"), day = text("day");
    auto counts = table->find("counts");
    if (!postId || !identifier || !day || counts == table->end()) {
        m_ctx.log("[postAnalytics] analytics.post не читается и пропущен");
        m_ctx.localfs->markDamaged(kPendingFile);
        return;
    }
    int dropped = 0;
    nlohmann::json clean = storeFrom(nlohmann::json{{*day, *counts}}, dropped);
    if (clean.empty()) return;
    m_pending = Pending{*postId, *identifier, *day, clean[*day]};
}

void Analytics::savePending() {
    if (!m_pending) {
        // An empty object, not a missing file: the stored tables are only ever written whole.
        m_ctx.localfs->saveTable(nlohmann::json::object(), kPendingFile);
        return;
    }
    m_ctx.localfs->saveTable({{"post_id", m_pending->postId},
                              {"identifier", m_pending->identifier},
                              {"day", m_pending->day},
                              {"counts", m_pending->counts}},
                             kPendingFile);
}

std::optional<std::string> Analytics::oldestDay(bool includeToday) const {
    const std::string today = dayKey(m_today());
    std::optional<std::string> oldest;
    for (const auto& [day, counts] : m_data.items()) {
        if (!includeToday && day == today) continue;
        if (!oldest || dayOrder(day) < dayOrder(*oldest)) oldest = day;
    }
    return oldest;
}

void Analytics::post(const std::optional<std::string>& identifier) {
    if (!identifier || identifier->empty()) return;
    sendParts(*identifier, true);
}

void Analytics::sendEarlierDays() {
    if (m_pending || oldestDay(false)) sendParts(randomIdentifier(), false);
}

void Analytics::sendParts(const std::string& identifier, bool includeToday) {
    if (m_posting) return;
    if (!m_pending) {
        const auto day = oldestDay(includeToday);
        if (!day) return;
        m_pending = Pending{randomIdentifier(), identifier, *day, m_data[*day]};
        // Kept before it goes, so an answer lost with the app's end still finds it next start.
        savePending();
    }
    sendPending(includeToday);
}

void Analytics::sendPending(bool includeToday) {
    const Pending& pending = *m_pending;
    const auto& info = m_ctx.platform.system.info();
    nlohmann::json body = {{"identifier", pending.identifier},
                           {"post_id", pending.postId},
                           {"data", {{pending.day, pending.counts}}}};
    if (!info.appName.empty()) body["appname"] = info.appName;
    if (!info.platformName.empty()) body["platform"] = info.platformName;
    const std::string text = body.dump();

    platform::HttpRequest request;
    request.method = "POST";
    request.url = m_ctx.settings.serverBase + "/analytics/";
    request.headers = {{"Accept", "application/json"},
                       {"Content-Type", "application/json"},
                       {"Content-Length", std::to_string(text.size())}};
    request.body = text;

    m_posting = true;
    const std::string postId = pending.postId;
    m_inFlight = m_ctx.platform.http.request(request, [this, postId, includeToday](const platform::HttpResponse& response) {
        m_posting = false;
        const bool stored = !response.isNetworkError && isSuccess(response.status);
        if (response.isNetworkError) {
            m_ctx.log("[postAnalytics] Ошибка!");
        } else if (!stored) {
            // Refused (too large, the server's database busy, ...): the counts wait for a resend.
            m_ctx.log("[postAnalytics] Ошибка! HTTP " + std::to_string(response.status));
        } else {
            m_ctx.log("[postAnalytics] Data is cleaned!");
        }
        m_ctx.log("[postAnalytics] Response: " + response.body);
        if (!stored || !m_pending || m_pending->postId != postId) return;

        const Pending done = *m_pending;
        m_pending.reset();
        takeOff(done.day, done.counts);
        save();
        savePending();
        // The next day goes out under the same identifier, until none is left.
        sendParts(done.identifier, includeToday);
    });
}

void Analytics::takeOff(const std::string& day, const nlohmann::json& sent) {
    auto dayIt = m_data.find(day);
    if (dayIt == m_data.end()) return;
    for (const auto& [event, count] : sent.items()) {
        auto it = dayIt->find(event);
        if (it == dayIt->end() || !count.is_number_integer()) continue;
        const std::int64_t left = it->get<std::int64_t>() - count.get<std::int64_t>();
        if (left > 0) *it = left;
        else dayIt->erase(event);
    }
    if (dayIt->empty()) m_data.erase(day);
}

std::string Analytics::randomIdentifier() {
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[digit(device)];
    return id;
}

} // namespace lumetta
