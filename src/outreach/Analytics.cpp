#include "outreach/Analytics.h"

#include <random>

#include "shell/AppContext.h"
#include "shell/LocalFs.h"

namespace lumetta {

namespace {

const char* const kFile = "analytics.dat";

// Keeps only what the store can hold: days that are objects, counts that are whole numbers of
// at least 1. Anything else in the file is dropped rather than trusted.
nlohmann::json cleaned(const nlohmann::json& table) {
    nlohmann::json data = nlohmann::json::object();
    if (!table.is_object()) return data;
    for (const auto& [day, counts] : table.items()) {
        if (!counts.is_object()) continue;
        for (const auto& [event, count] : counts.items())
            if (count.is_number_integer() && count.get<long long>() >= 1) data[day][event] = count;
    }
    return data;
}

} // namespace

Analytics::Analytics(AppContext& ctx, Today today) : m_ctx(ctx), m_today(std::move(today)) {
    if (!m_today) m_today = [&system = ctx.platform.system] { return system.localDate(); };
    if (auto table = m_ctx.localfs->loadTable(kFile)) m_data = cleaned(*table);
}

Analytics::~Analytics() {
    if (m_inFlight) m_inFlight->cancel();
}

std::string Analytics::dayKey(const platform::LocalDate& date) {
    return std::to_string(date.year) + "-" + std::to_string(date.month) + "-" + std::to_string(date.day);
}

void Analytics::add(const std::string& event) {
    if (event.empty()) return;
    auto& count = m_data[dayKey(m_today())][event];
    count = count.is_number_integer() ? count.get<long long>() + 1 : 1;
    m_ctx.log(m_data.dump());
    save();
}

void Analytics::save() {
    // A failed write keeps the counts in memory only; the next event tries again.
    m_ctx.localfs->saveTable(m_data, kFile);
}

void Analytics::post(const std::optional<std::string>& identifier) {
    if (!identifier || identifier->empty() || m_posting) return;

    const auto& info = m_ctx.platform.system.info();
    nlohmann::json body = {{"identifier", *identifier}, {"data", m_data}};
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
    m_inFlight = m_ctx.platform.http.request(request, [this, sent = m_data](const platform::HttpResponse& response) {
        m_posting = false;
        if (response.isNetworkError) {
            m_ctx.log("[postAnalytics] Ошибка!");
        } else {
            // Any answer counts as received, whatever its status.
            m_ctx.log("[postAnalytics] Data is cleaned!");
            takeOff(sent);
            save();
        }
        m_ctx.log("[postAnalytics] Response: " + response.body);
    });
}

void Analytics::takeOff(const nlohmann::json& sent) {
    for (const auto& [day, counts] : sent.items()) {
        auto dayIt = m_data.find(day);
        if (dayIt == m_data.end()) continue;
        for (const auto& [event, count] : counts.items()) {
            auto it = dayIt->find(event);
            if (it == dayIt->end()) continue;
            const long long left = it->get<long long>() - count.get<long long>();
            if (left > 0) *it = left;
            else dayIt->erase(event);
        }
        if (dayIt->empty()) m_data.erase(day);
    }
}

void Analytics::sendEarlierDays() {
    const std::string today = dayKey(m_today());
    for (const auto& [day, counts] : m_data.items()) {
        if (day != today) {
            post(randomIdentifier());
            return;
        }
    }
}

std::string Analytics::randomIdentifier() {
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string id;
    for (int i = 0; i < 32; ++i) id += "0123456789abcdef"[digit(device)];
    return id;
}

} // namespace lumetta
