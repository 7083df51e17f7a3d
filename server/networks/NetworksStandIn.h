// lumetta-networks: a local stand-in for the two social networks the app shares to, so that
// sharing runs end to end offline. It answers only what the app relies on:
//
//   GET  /vk/oauth/authorize?client_id&scope&redirect_uri&display&response_type&state
//        -> 302 to redirect_uri#access_token=..&expires_in=..&user_id=..&state=..
//           (or #error=access_denied&... when refusing)
//   GET  /vk/blank.html                      the redirect page
//   POST /vk/method/wall.post?owner_id&access_token&message&attachment
//        -> {"response":{"post_id":N}} or {"error":{"error_code":5,...}}
//   POST /facebook/login      app_id, permissions (form)     -> {"access_token":..} or 401
//   POST /facebook/me/feed    message, name, link (form), "Authorization: Bearer .."
//   POST /facebook/logout
//   GET  /vk/posts, /facebook/posts          what was posted, for tests and demos
//   POST /push/send   {"token": .., "message": ..}   queues a push message for a device
//   GET  /push/poll?token=..  -> [{"custom":{"message":..}}, ...], taken off the queue
//        (the desktop's push service polls here: a stand-in for the push network)
//
// Tokens and sessions live in memory only and are never logged.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lumetta::networks {

// A request as the transport parsed it: the path without the query, the query's and the
// form body's parameters decoded, and the headers with lower-case names.
struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> form;
    std::map<std::string, std::string> headers;
    std::string body;

    // The query's value, else the form's, else empty.
    std::string param(const std::string& name) const;
    std::string header(const std::string& lowerCaseName) const;
};

struct Answer {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::map<std::string, std::string> headers;
};

struct StandInOptions {
    bool refuseVk = false;          // the user denies the VK authorisation
    bool refuseFacebook = false;    // the user cancels the Facebook login
    int tokenLifetimeSeconds = 86400; // 0: every token is expired when it is used
    std::string vkUserId = "1000001";
    std::string facebookUserId = "2000002";
};

class NetworksStandIn {
public:
    explicit NetworksStandIn(StandInOptions options) : m_options(std::move(options)) {}

    Answer handle(const Request& request);

    nlohmann::json vkPosts() const;
    nlohmann::json facebookPosts() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Grant {
        std::string userId;
        Clock::time_point expires;
    };

    std::string issue(std::map<std::string, Grant>& grants, const std::string& userId);
    // The user of a live grant, or empty.
    std::string userOf(const std::map<std::string, Grant>& grants, const std::string& token) const;
    Answer authorize(const Request& req);
    Answer wallPost(const Request& req);
    Answer facebookLogin(const Request& req);
    Answer facebookFeed(const Request& req);
    Answer pushSend(const Request& req, const std::string& body);

    StandInOptions m_options;
    mutable std::mutex m_mutex; // the server answers on several threads
    std::map<std::string, Grant> m_vkTokens;
    std::map<std::string, Grant> m_facebookSessions;
    nlohmann::json m_vkPosts = nlohmann::json::array();
    nlohmann::json m_facebookPosts = nlohmann::json::array();
    std::map<std::string, nlohmann::json> m_pushQueues;
};

// "https://host/vk/blank.html" -> "/vk/blank.html"; empty when it is not an http(s) address.
std::string pathOfAddress(const std::string& address);
// "a=1&b=x%20y" into its decoded pairs ("+" is a blank).
std::map<std::string, std::string> parseForm(const std::string& body);
std::string percentEncode(const std::string& text);

} // namespace lumetta::networks
