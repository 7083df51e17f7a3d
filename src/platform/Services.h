// Outside services the app calls: Facebook, the ad library, push notifications, the
// rate-this-app popup and the mail composer. The desktop has inert versions that log what they
// were asked; the headless backend has recording fakes that tests drive.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace platform {

struct FacebookEvent {
    enum class Type { Login, Logout, Request, Error };
    Type type = Type::Login;
    bool isError = false;
    std::string response;
};

class Facebook {
public:
    virtual ~Facebook() = default;
    virtual void login(const std::string& appId, const std::vector<std::string>& permissions,
                       std::function<void(const FacebookEvent&)> listener) = 0;
    virtual void request(const std::string& path, const std::string& method,
                         const std::map<std::string, std::string>& params) = 0;
    virtual void logout() = 0;
};

struct AdEvent {
    bool isError = false;
    std::string response;
};

// Whom an ad request is for. Ad networks answer a request marked as directed at children only
// with ads fit for them, and without profiling the user; an app for children marks every one.
enum class AdAudience { General, ChildDirected };

// The ad library: started once with a provider, a unit id and a listener of the network's
// events; then asked to show an ad of a type ("banner", "interstitial") with its top-left corner
// at a content point.
//
//   ads.init("admob", unitId, AdAudience::ChildDirected, [](const AdEvent& e) { ... });
//   ads.show("banner", origin.x, 0, AdAudience::ChildDirected);
class Ads {
public:
    virtual ~Ads() = default;
    virtual void init(const std::string& provider, const std::string& unitId, AdAudience audience,
                      std::function<void(const AdEvent&)> listener) = 0;
    virtual void show(const std::string& adType, double x, double y, AdAudience audience) = 0;
    virtual void hide() = 0;
};

// A notification as the platform delivers it: "remoteRegistration" (with the token),
// "remote" or "local" (with custom data).
struct Notification {
    std::string type;
    std::string token;
    nlohmann::json custom;  // custom data of the message; null when none
    nlohmann::json raw;     // the whole event as JSON
};

class Push {
public:
    virtual ~Push() = default;
    virtual void setListener(std::function<void(const Notification&)> listener) = 0;
    // The notification that launched the app, if any.
    virtual std::optional<Notification> launchNotification() const = 0;
};

class RatePopup {
public:
    virtual ~RatePopup() = default;
    virtual void show(const std::string& packageId, const std::vector<std::string>& stores) = 0;
};

class Mail {
public:
    virtual ~Mail() = default;
    // False when no composer can be shown.
    virtual bool compose(const std::vector<std::string>& to, const std::string& subject, const std::string& body) = 0;
};

} // namespace platform
