/*
 * Gives the app desktop versions of phone services: Facebook calls are only printed, rating and
 * mail become addresses handed to the system, and push messages are polled from an optional relay.
 * Push is the part with state: setListener reads or makes the device token, posts the registration
 * and starts a timer whose ticks ask the relay. Replacing or clearing the listener cancels that
 * timer and silences a registration still in the queue.
 */
#include "platform/sdl/DesktopServices.h"

#include <algorithm>
#include <cctype>
#include <random>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>
#include <cstdio>

#include "platform/JsonDepth.h"
#include "platform/PercentEncode.h"
#include "platform/sdl/Launcher.h"
#include "platform/sdl/SecretMask.h"

namespace platform::sdl {

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

std::string percentEncoded(const std::string& text) { return percentEncode(text, "-_.~@"); }

} // namespace

// The callback is left unnamed and never called, so the app receives no login event from here.
void DesktopFacebook::login(const std::string& appId, const std::vector<std::string>& permissions,
                            std::function<void(const FacebookEvent&)>) {
    m_console.print("[desktop] Facebook login, app " + maskSecret(appId) + ", permissions: " + joined(permissions) +
                    " (no Facebook client on the desktop)");
}

void DesktopFacebook::request(const std::string& path, const std::string& method,
                              const std::map<std::string, std::string>& params) {
    std::string names;
    // Only the parameter names are printed; their values stay out of the console.
    for (const auto& [name, value] : params) names += (names.empty() ? "" : ", ") + name;
    m_console.print("[desktop] Facebook " + method + " " + path + " with " + (names.empty() ? "no parameters" : names));
}

void DesktopFacebook::logout() { m_console.print("[desktop] Facebook logout"); }

DesktopPush::~DesktopPush() {
    // The timer's and the transfer's callbacks both capture this, so they are cancelled before the
    // object goes.
    if (m_pollTimer) m_pollTimer->cancel();
    if (m_pollTransfer) m_pollTransfer->cancel();
}

void DesktopPush::setListener(std::function<void(const Notification&)> listener) {
    if (m_listener) *m_listener = nullptr; // a registration still on its way goes nowhere
    if (m_pollTimer) m_pollTimer->cancel();
    m_pollTimer = nullptr;
    if (!listener) {
        m_listener = nullptr;
        return;
    }
    // Shared so that the queued registration can hold it weakly and notice when the listener has
    // been replaced in the meantime.
    m_listener = std::make_shared<std::function<void(const Notification&)>>(std::move(listener));
    const std::string token = deviceToken();
    if (token.empty()) {
        m_console.print("[desktop] push: no device token could be kept in the documents directory");
        return;
    }
    // As a phone's platform does, the registration arrives after launch, on the event loop.
    std::weak_ptr<std::function<void(const Notification&)>> weak = m_listener;
    m_runtime.post([weak, token] {
        auto l = weak.lock();
        if (l && *l) (*l)({.type = "remoteRegistration", .token = token, .raw = {{"type", "remoteRegistration"}}});
    });
    // Without a relay there is no polling, but the registration above still arrives.
    if (!m_relay.empty()) m_pollTimer = m_runtime.timers().start(kPollMs, 0, [this, token](int) { poll(token); });
}

void DesktopPush::poll(const std::string& token) {
    if (m_pollTransfer) return; // the last poll is still on its way
    // The token is made of hex digits only, so it can stand in the query without encoding.
    m_pollTransfer = m_http.request({.url = m_relay + "/poll?token=" + token, .maxBodyBytes = 256 * 1024},
                                    [this](const HttpResponse& r) {
        // Cleared before any early return, since poll() takes a set pointer as a request still
        // running; otherwise one failed answer would end the polling.
        m_pollTransfer = nullptr;
        if (r.isNetworkError || r.status != 200) return; // the relay is optional: try again later
        // A message is copied and printed level by level: a relay's answer nests no deeper than this.
        constexpr int kMaxDepth = 32;
        // Text nested too deeply becomes the same discarded value that the non-throwing parse
        // gives for bad JSON, so one test below covers both.
        const auto list = nestsDeeperThan(r.body, kMaxDepth) ? nlohmann::json(nlohmann::json::value_t::discarded)
                                                             : nlohmann::json::parse(r.body, nullptr, false);
        if (list.is_discarded() || !list.is_array()) {
            m_console.print("[desktop] push: the relay's answer is not a list; ignored");
            return;
        }
        for (const auto& item : list) {
            if (!item.is_object()) continue;
            // A missing "custom" becomes null instead of an error. The list [{"custom":{"a":1}},
            // 5, {}] gives two notifications, with {"a":1} and with null; the 5 is skipped.
            const nlohmann::json custom = item.contains("custom") ? item["custom"] : nlohmann::json(nullptr);
            const Notification n{.type = "remote", .custom = custom, .raw = {{"type", "remote"}, {"custom", custom}}};
            if (m_listener && *m_listener) (*m_listener)(n);
        }
    });
}

std::string DesktopPush::deviceToken() {
    const std::string path = m_files.directory(BaseDir::Documents) + "/" + kTokenFile;
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        char buffer[129] = {};
        // Reads up to 128 bytes, more than the 64 a token has, so a file that is too long fails
        // the length test instead of passing as its first 64 characters.
        const std::size_t n = std::fread(buffer, 1, 128, in);
        std::fclose(in);
        std::string token(buffer, n);
        const bool wellFormed = token.size() == 64 && std::all_of(token.begin(), token.end(), [](unsigned char c) {
            return std::isxdigit(c) != 0;
        });
        if (wellFormed) return token;
        m_console.print("[desktop] push: the kept device token is damaged; a new one is made");
    }
    std::random_device source;
    std::string token;
    for (int i = 0; i < 8; ++i) {
        char part[9];
        // Padding with zeros keeps each part at 8 digits (0x2a becomes 0000002a), so eight parts
        // always make the 64 the check above expects. The ninth char is the terminating null.
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(source()));
        token += part;
    }
    // Readable by this user alone: the token addresses this device.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return {};
    const bool written = ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
    ::close(fd);
    // A short write counts as having no token; what it left in the file fails the length test on
    // the next run.
    return written ? token : std::string{};
}

void DesktopRatePopup::show(const std::string& packageId, const std::vector<std::string>& stores) {
    // The store's page for the package; a package id is letters, digits, dots and underscores,
    // anything else is not handed to the browser.
    const bool valid = !packageId.empty() && std::all_of(packageId.begin(), packageId.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '_';
    });
    if (!valid) {
        m_console.print("[desktop] rate popup: not a package id, nothing opened");
        return;
    }
    const std::string page = "https://play.google.com/store/apps/details?id=" + packageId;
    const bool started = openWithSystem(page);
    m_console.print("[desktop] rate popup for " + packageId + " in " + joined(stores) + ": " +
                    (started ? "opened " : "could not open ") + page);
}

bool DesktopMail::compose(const std::vector<std::string>& to, const std::string& subject, const std::string& body) {
    // The result tells only whether the address could be handed over, not whether a mail was sent.
    const bool started = openWithSystem(mailtoAddress(to, subject, body));
    m_console.print("[desktop] mail to " + joined(to) + ", subject \"" + subject + "\"" +
                    (started ? " handed to the mail client" : ": no mail client could be started"));
    return started;
}

// Each part is encoded by itself, so that an "&" in the subject cannot start a new field. No
// recipients, subject "Bug" and an empty body give "mailto:?subject=Bug&body=".
std::string mailtoAddress(const std::vector<std::string>& to, const std::string& subject, const std::string& body) {
    std::string address = "mailto:";
    for (std::size_t i = 0; i < to.size(); ++i) address += (i ? "," : "") + percentEncoded(to[i]);
    address += "?subject=" + percentEncoded(subject) + "&body=" + percentEncoded(body);
    return address;
}

} // namespace platform::sdl
