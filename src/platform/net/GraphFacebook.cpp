/*
 * Turns login, request and logout into form-encoded HTTP calls, and their answers into events for
 * the listener that login() sets. All three go through send(), which adds the session header,
 * bounds the body and keeps the transfer until its answer comes. A successful login stores the
 * session, so calls made before that answer go out without it.
 */
#include "platform/net/GraphFacebook.h"


#include <nlohmann/json.hpp>

#include "platform/PercentEncode.h"

namespace platform::net {

namespace {

std::string encode(const std::string& text) { return percentEncode(text, "-._~"); }

bool isSuccess(const HttpResponse& r) { return !r.isNetworkError && r.status >= 200 && r.status < 300; }

} // namespace

// The map yields its keys in order, so b=2 and a=1 come out as "a=1&b=2"; no parameters give an
// empty string.
std::string formEncoded(const std::map<std::string, std::string>& params) {
    std::string out;
    for (const auto& [key, value] : params) out += (out.empty() ? "" : "&") + encode(key) + "=" + encode(value);
    return out;
}

// The flag falls before the cancels, so a callback that still runs returns before it can erase
// from the map this loop walks.
GraphFacebook::~GraphFacebook() {
    *m_alive = false;
    for (auto& [id, t] : m_transfers) t->cancel();
}

void GraphFacebook::login(const std::string& appId, const std::vector<std::string>& permissions,
                          std::function<void(const FacebookEvent&)> listener) {
    m_listener = std::move(listener);
    std::string joined;
    for (const auto& p : permissions) joined += (joined.empty() ? "" : ",") + p;
    send({.method = "POST", .url = m_base + "/login", .body = formEncoded({{"app_id", appId}, {"permissions", joined}})},
         FacebookEvent::Type::Login, [this](const HttpResponse& r) {
             // With exceptions off, a body that is not JSON becomes a discarded value, which
             // is_object() turns down before the key is read.
             const auto j = nlohmann::json::parse(r.body, nullptr, false);
             const bool ok = isSuccess(r) && j.is_object() && j.contains("access_token") && j["access_token"].is_string();
             if (ok) m_session = j["access_token"].get<std::string>();
             // The answer holds the session: the event says only how the login ended.
             emit({.type = FacebookEvent::Type::Login, .isError = !ok, .response = ok ? "" : r.body});
         });
}

void GraphFacebook::request(const std::string& path, const std::string& method,
                            const std::map<std::string, std::string>& params) {
    send({.method = method, .url = m_base + "/" + path, .body = formEncoded(params)}, FacebookEvent::Type::Request);
}

void GraphFacebook::logout() {
    // Sent before the clear, because send() copies the session into the request's header.
    send({.method = "POST", .url = m_base + "/logout"}, FacebookEvent::Type::Logout);
    m_session.clear();
}

void GraphFacebook::send(HttpRequest request, FacebookEvent::Type type, std::function<void(const HttpResponse&)> then) {
    request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    if (!m_session.empty()) request.headers.emplace_back("Authorization", "Bearer " + m_session);
    request.maxBodyBytes = 256 * 1024;
    // The callback holds its own reference to the flag, so it can test it after this object is
    // gone.
    auto alive = m_alive;
    const int id = m_nextTransfer++;
    auto transfer = m_http.request(request, [this, alive, id, type, then](const HttpResponse& r) {
        if (!*alive) return;
        m_transfers.erase(id);
        if (then) {
            then(r);
            return;
        }
        emit({.type = type, .isError = !isSuccess(r), .response = r.isNetworkError ? r.errorMessage : r.body});
    });
    if (transfer) m_transfers[id] = transfer;
}

void GraphFacebook::emit(const FacebookEvent& event) {
    // Calls a copy, so a listener that logs in again and replaces m_listener does not destroy the
    // function being run.
    if (auto listener = m_listener) listener(event);
}

} // namespace platform::net
