/*
 * Handles platform notifications and registers the device with the push back end. onNotification
 * sends a "remoteRegistration" to registerDevice, which posts the token to the device table, and
 * shows a "remote" or "local" message in an alert; other types are ignored. getParams builds the
 * JSON body and the headers of the registration. The stored token links the two paths:
 * withoutSecrets uses it to shorten the token wherever it turns up in logged text. At most one
 * registration is in flight, and its answer calls back into the module, which is why the handle is
 * kept for cancelling.
 */
#include "outreach/Push.h"

#include <algorithm>

#include "shell/AppContext.h"
#include "shell/TextBound.h"

namespace lumetta {

namespace {

std::string jsonText(const nlohmann::json& j) {
    // The replace handler turns invalid UTF-8 into U+FFFD; with the default handler dump would
    // throw on such text, and notifications bring text from outside.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void replaceAll(std::string& text, const std::string& what, const std::string& with) {
    if (what.empty()) return;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text, as a shortened short token does, cannot make the loop run forever.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
}

} // namespace

PushRequestOptions getParams(const PushRequestParams& params) {
    PushRequestOptions options;
    nlohmann::json body = nlohmann::json::object();
    // Only these members are copied and an absent one is left out, not sent as an empty string.
    // With none present the body stays empty and gets no Content-Length.
    for (const char* member : {"identifier", "language", "device", "version", "text", "platform"})
        if (auto it = params.body.find(member); it != params.body.end()) body[member] = it->second;
    if (!body.empty()) options.body = jsonText(body);

    static const std::pair<const char*, const char*> kHeaderNames[] = {
        {"accept", "Accept"}, {"key", "X-ZUMO-APPLICATION"}, {"type", "Content-Type"}, {"host", "Host"}};
    for (const auto& [key, header] : kHeaderNames)
        if (auto it = params.headers.find(key); it != params.headers.end()) options.headers.emplace_back(header, it->second);
    // The length is in bytes of the finished JSON, so it has to be taken after the dump:
    // {"language":"ru"} gives 17.
    if (!options.body.empty()) options.headers.emplace_back("Content-Length", std::to_string(options.body.size()));
    return options;
}

std::string shortToken(const std::string& token) {
    // Cut on a character boundary: a token is ASCII on every push service, but the console
    // must never get half a UTF-8 sequence.
    std::size_t end = 0;
    // Each round takes one lead byte and then its continuation bytes, those of the form 10xxxxxx,
    // so eight two-byte letters take 16 bytes. The size check ends the loop early for a shorter
    // token.
    for (int chars = 0; end < token.size() && chars < 8; ++chars) {
        ++end;
        while (end < token.size() && (static_cast<unsigned char>(token[end]) & 0xC0) == 0x80) ++end;
    }
    return token.substr(0, end) + "…";
}

std::string hostOf(const std::string& address) {
    auto start = address.find("://");
    start = start == std::string::npos ? 0 : start + 3;
    const auto end = address.find_first_of("/?#", start);
    return address.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

PushNotifications::~PushNotifications() {
    if (m_registration) m_registration->cancel(); // its answer would reach this module
}

void PushNotifications::onNotification(const platform::Notification& n) {
    if (n.type == "remoteRegistration") {
        registerDevice(n.token);
        return;
    }
    if (n.type != "remote" && n.type != "local") return;

    // What a message carries is outside input: the alert and the console get a bounded text.
    const auto most = static_cast<std::size_t>(std::max<long>(1, m_ctx.settings.textMaxBytes));
    // Secrets are replaced before the cut: a cut through the middle of a token would leave a piece
    // that the replacement no longer recognises.
    const std::string event = boundedText(withoutSecrets(jsonText(n.raw)), most);
    std::string text;
    if (n.custom.is_object() && n.custom.contains("message")) {
        const auto& message = n.custom["message"];
        text = message.is_string() ? message.get<std::string>() : jsonText(message);
    } else {
        text = "Получено сообщение: " + event;
    }
    bool cut = false;
    // The fallback text needs this second bound too, because its prefix can push an event already
    // at the limit past it.
    text = boundedText(text, most, &cut);
    if (cut) m_ctx.log("onNotification: текст длиннее " + std::to_string(most) + " байт обрезан");
    m_ctx.platform.dialogs.showAlert("Внимание!", text, {"OK"}, {});
    m_ctx.log("onNotification [" + n.type + "]:  " + event);
}

void PushNotifications::registerDevice(const std::string& token) {
    if (token.empty()) return;
    // Stored before the request goes out, so that withoutSecrets can shorten the token if the
    // answer repeats it.
    m_token = token;
    m_ctx.log("[registerDevice] регистрация устройства в базе уведомлений: " + shortToken(token));

    const auto& info = m_ctx.platform.system.info();
    const auto& settings = m_ctx.settings;
    const auto options = getParams({
        .body = {{"identifier", token},
                 {"language", m_ctx.profile.language},
                 {"device", info.model},
                 {"version", info.appVersion}},
        .headers = {{"accept", "application/json"},
                    {"key", settings.pushApplicationKey},
                    {"type", "application/json"},
                    {"host", hostOf(settings.pushBackend)}},
    });
    platform::HttpRequest request{.method = "POST",
                                  .url = settings.pushBackend + "/tables/" + kDeviceTable,
                                  .headers = options.headers,
                                  .body = options.body,
                                  .maxBodyBytes = 64 * 1024};
    // A newer token supersedes a registration still under way; cancelled, the older one does not
    // answer into the handle of the new one.
    if (m_registration) m_registration->cancel();
    m_registration = m_ctx.platform.http.request(request, [this](const platform::HttpResponse& r) {
        m_registration.reset();
        const std::string response = withoutSecrets(r.isNetworkError ? r.errorMessage : r.body);
        if (r.isNetworkError) {
            m_ctx.log("[registerDevice] Ошибка сети!, status: " + std::to_string(r.status) + ", response: " + response);
        } else if (r.status < 200 || r.status >= 300) {
            // A refused registration is not a registration: the back end cannot reach this device.
            m_ctx.log("[registerDevice] не зарегистрирован, status: " + std::to_string(r.status) +
                      ", response: " + response);
        } else {
            m_ctx.log("[registerDevice] успешно зарегистрирован: " + response);
        }
    });
}

std::string PushNotifications::withoutSecrets(std::string text) const {
    replaceAll(text, m_token, m_token.empty() ? std::string{} : shortToken(m_token));
    const auto& key = m_ctx.settings.pushApplicationKey;
    replaceAll(text, key, key.empty() ? std::string{} : shortToken(key));
    return text;
}

} // namespace lumetta
