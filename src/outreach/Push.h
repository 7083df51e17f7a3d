// Push notifications: the notification listener, the device registration with the push back end
// and the request builder getParams.
//
//   ctx.push->onNotification(note);   // every platform notification, the launch one included
//
// The device token is a credential of the device and the application key one of the app: the
// console shows a token only as its first 8 characters and "…", and never the key.
#pragma once

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/Http.h"
#include "platform/Services.h"

namespace lumetta {

struct AppContext;

// What getParams takes: `body` may hold identifier, language, device, version, text, platform;
// `headers` may hold accept, key, type, host.
struct PushRequestParams {
    std::map<std::string, std::string> body;
    std::map<std::string, std::string> headers;
};

struct PushRequestOptions {
    std::string body; // JSON; empty when no body member is present
    platform::HttpHeaders headers;
};

PushRequestOptions getParams(const PushRequestParams& params);

// The first 8 characters and "…"; what the console may show of a token.
std::string shortToken(const std::string& token);

// "host[:port]" of an address such as "https://push.example:8443/x".
std::string hostOf(const std::string& address);

class PushNotifications {
public:
    static constexpr const char* kDeviceTable = "devices_android";

    explicit PushNotifications(AppContext& ctx) : m_ctx(ctx) {}
    ~PushNotifications();

    void onNotification(const platform::Notification& notification);
    void registerDevice(const std::string& token);

private:
    // The text with every known secret (the token, the key) cut down to what may be shown.
    std::string withoutSecrets(std::string text) const;

    AppContext& m_ctx;
    std::string m_token;
    platform::HttpTransferPtr m_registration;
};

} // namespace lumetta
