#include "platform/sdl/DesktopServices.h"

#include <cctype>
#include <cstdio>

#include "platform/sdl/Launcher.h"
#include "platform/sdl/SecretMask.h"

namespace platform::sdl {

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ", ") + item;
    return out;
}

std::string percentEncoded(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '@') {
            out.push_back(static_cast<char>(c));
        } else {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

} // namespace

void DesktopFacebook::login(const std::string& appId, const std::vector<std::string>& permissions,
                            std::function<void(const FacebookEvent&)>) {
    m_console.print("[desktop] Facebook login, app " + maskSecret(appId) + ", permissions: " + joined(permissions) +
                    " (no Facebook client on the desktop)");
}

void DesktopFacebook::request(const std::string& path, const std::string& method,
                              const std::map<std::string, std::string>& params) {
    std::string names;
    for (const auto& [name, value] : params) names += (names.empty() ? "" : ", ") + name;
    m_console.print("[desktop] Facebook " + method + " " + path + " with " + (names.empty() ? "no parameters" : names));
}

void DesktopFacebook::logout() { m_console.print("[desktop] Facebook logout"); }

void DesktopPush::setListener(std::function<void(const Notification&)>) {
    m_console.print("[desktop] push listener set (no push messages on the desktop)");
}

void DesktopRatePopup::show(const std::string& packageId, const std::vector<std::string>& stores) {
    m_console.print("[desktop] rate popup for " + packageId + " in " + joined(stores));
}

bool DesktopMail::compose(const std::vector<std::string>& to, const std::string& subject, const std::string& body) {
    const bool started = openWithSystem(mailtoAddress(to, subject, body));
    m_console.print("[desktop] mail to " + joined(to) + ", subject \"" + subject + "\"" +
                    (started ? " handed to the mail client" : ": no mail client could be started"));
    return started;
}

std::string mailtoAddress(const std::vector<std::string>& to, const std::string& subject, const std::string& body) {
    std::string address = "mailto:";
    for (std::size_t i = 0; i < to.size(); ++i) address += (i ? "," : "") + percentEncoded(to[i]);
    address += "?subject=" + percentEncoded(subject) + "&body=" + percentEncoded(body);
    return address;
}

} // namespace platform::sdl
