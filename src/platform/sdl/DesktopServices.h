// Stand-ins for the phone-only services (Facebook, push, the rate popup; the ad library draws
// test ads, DesktopAds.h): the
// desktop has none of them, so each prints what it was asked as a "[desktop] ..." console line
// and answers nothing. Keys and tokens are masked. The mail composer hands a mailto: address to
// the desktop's mail client.
#pragma once

#include "platform/Console.h"
#include "platform/Services.h"

namespace platform::sdl {

class DesktopFacebook : public Facebook {
public:
    explicit DesktopFacebook(Console& console) : m_console(console) {}
    void login(const std::string& appId, const std::vector<std::string>& permissions,
               std::function<void(const FacebookEvent&)> listener) override;
    void request(const std::string& path, const std::string& method,
                 const std::map<std::string, std::string>& params) override;
    void logout() override;

private:
    Console& m_console;
};

class DesktopPush : public Push {
public:
    explicit DesktopPush(Console& console) : m_console(console) {}
    void setListener(std::function<void(const Notification&)> listener) override;
    std::optional<Notification> launchNotification() const override { return std::nullopt; }

private:
    Console& m_console;
};

class DesktopRatePopup : public RatePopup {
public:
    explicit DesktopRatePopup(Console& console) : m_console(console) {}
    void show(const std::string& packageId, const std::vector<std::string>& stores) override;

private:
    Console& m_console;
};

class DesktopMail : public Mail {
public:
    explicit DesktopMail(Console& console) : m_console(console) {}
    // True when the desktop's mail handler could be started with the message.
    bool compose(const std::vector<std::string>& to, const std::string& subject, const std::string& body) override;

private:
    Console& m_console;
};

// "mailto:a@x,b@y?subject=...&body=..." with the texts percent-encoded.
std::string mailtoAddress(const std::vector<std::string>& to, const std::string& subject, const std::string& body);

} // namespace platform::sdl
