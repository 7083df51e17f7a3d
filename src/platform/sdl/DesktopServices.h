// Stand-ins for the phone-only services (Facebook without a Graph service; the ad library draws
// test ads, DesktopAds.h): the
// desktop has none of them, so each prints what it was asked as a "[desktop] ..." console line
// and answers nothing. Keys and tokens are masked. The mail composer hands a mailto: address to
// the desktop's mail client and the rate popup the store's page to its browser; push makes a
// device token of its own.
#pragma once

#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Http.h"
#include "platform/Runtime.h"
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

// The desktop's push service: a random device token made once per documents directory and
// kept there, reported to the listener as a registration, so the app registers the desktop with
// the push back end as a phone does at launch. With a relay address (the networks' stand-in's
// "/push"), messages sent there for this token are fetched every two seconds and delivered as
// remote messages.
class DesktopPush : public Push {
public:
    static constexpr const char* kTokenFile = "push.device.token";
    static constexpr double kPollMs = 2000;

    DesktopPush(Console& console, Runtime& runtime, Files& files, Http& http, std::string relay)
        : m_console(console), m_runtime(runtime), m_files(files), m_http(http), m_relay(std::move(relay)) {}
    ~DesktopPush() override;
    void setListener(std::function<void(const Notification&)> listener) override;
    std::optional<Notification> launchNotification() const override { return std::nullopt; }
    // The kept token, made and stored on first use; empty when it can neither be read nor stored.
    std::string deviceToken();

private:
    void poll(const std::string& token);

    Console& m_console;
    Runtime& m_runtime;
    Files& m_files;
    Http& m_http;
    std::string m_relay;
    std::shared_ptr<std::function<void(const Notification&)>> m_listener;
    TimerHandle m_pollTimer;
    HttpTransferPtr m_pollTransfer;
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
