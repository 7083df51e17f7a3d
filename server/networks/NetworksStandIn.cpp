/*
 * Answers the requests of two imitated social networks and a push queue from memory. handle picks
 * a method by HTTP method and path; authorize and facebookLogin store a fresh token with its user
 * and expiry, and wallPost and facebookFeed demand such a token before they append a post to a
 * JSON array. The listing paths return copies of those arrays, while push messages wait under
 * their device token until a poll takes them. One mutex guards the tokens, posts and queues; issue
 * and userOf do not lock, so their callers must hold it.
 */
#include "NetworksStandIn.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <random>

namespace lumetta::networks {

namespace {

const char* const kRedirectPath = "/vk/blank.html";

// Takes the low eight bits of a random_device draw for each byte and writes two hex digits, so 32
// bytes give 64 characters.
std::string randomHex(int bytes) {
    std::random_device source;
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        char b[3];
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned>(source() & 0xff));
        out += b;
    }
    return out;
}

// The lambda takes unsigned char because std::isdigit is undefined for negative values, which
// bytes above 127 may be as plain char.
bool allDigits(const std::string& s, std::size_t length) {
    return s.size() == length && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Request text ends up in these bodies and may hold invalid UTF-8. The replace handler substitutes
// such bytes, where the default one would make dump throw.
Answer json(int status, const nlohmann::json& body) {
    return {.status = status, .body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)};
}

Answer html(int status, const std::string& body) {
    return {.status = status, .contentType = "text/html; charset=utf-8", .body = body};
}

nlohmann::json vkError(int code, const std::string& message) {
    return {{"error", {{"error_code", code}, {"error_msg", message}}}};
}

nlohmann::json facebookError(int code, const std::string& message) {
    return {{"error", {{"message", message}, {"type", "OAuthException"}, {"code", code}}}};
}

// The prefix must stand at the very start, with this capitalisation. Otherwise the result is
// empty, which matches no stored session, since issue makes keys of 64 characters.
std::string bearerOf(const Request& req) {
    const auto value = req.header("authorization");
    const std::string prefix = "Bearer ";
    return value.rfind(prefix, 0) == 0 ? value.substr(prefix.size()) : std::string{};
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An escape that is cut short or has a non-hex digit is copied as it stands: "a%20b+c" becomes "a
// b c", but "100%" stays "100%".
std::string decode(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%' && i + 2 < text.size() + 0 && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

} // namespace

// Presence decides, not content: a parameter that is in the query with an empty value still hides
// the form's.
std::string Request::param(const std::string& name) const {
    if (auto it = query.find(name); it != query.end()) return it->second;
    if (auto it = form.find(name); it != form.end()) return it->second;
    return {};
}

std::string Request::header(const std::string& lowerCaseName) const {
    auto it = headers.find(lowerCaseName);
    return it == headers.end() ? std::string{} : it->second;
}

// Pairs are split before they are decoded, so an encoded "&" or "=" stays part of the data. The
// first "=" divides, hence "a=b=c" gives a the value "b=c"; a name without "=" gets an empty
// value, and a repeated name keeps its last one.
std::map<std::string, std::string> parseForm(const std::string& body) {
    std::map<std::string, std::string> out;
    std::size_t at = 0;
    while (at <= body.size()) {
        auto end = body.find('&', at);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(at, end - at);
        if (!pair.empty()) {
            const auto eq = pair.find('=');
            if (eq == std::string::npos) out[decode(pair)] = "";
            else out[decode(pair.substr(0, eq))] = decode(pair.substr(eq + 1));
        }
        // With no further "&", end is the body's size, so this steps past it and ends the loop.
        at = end + 1;
    }
    return out;
}

// Works byte by byte, so a UTF-8 character becomes several escapes; a blank becomes "%20", not
// "+". The unsigned char keeps a high byte to two hex digits, which b has room for.
std::string percentEncode(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", c);
            out += b;
        }
    }
    return out;
}

std::string pathOfAddress(const std::string& address) {
    const auto scheme = address.find("://");
    if (scheme == std::string::npos) return {};
    const std::string s = address.substr(0, scheme);
    if (s != "http" && s != "https") return {};
    const auto path = address.find('/', scheme + 3);
    if (path == std::string::npos) return "/";
    const auto end = address.find_first_of("?#", path);
    return address.substr(path, end == std::string::npos ? std::string::npos : end - path);
}

// Call with m_mutex held. The expiry is on the steady clock, so setting the system time does not
// shorten or stretch a token's life.
std::string NetworksStandIn::issue(std::map<std::string, Grant>& grants, const std::string& userId) {
    const auto token = randomHex(32);
    grants[token] = {userId, Clock::now() + std::chrono::seconds(m_options.tokenLifetimeSeconds)};
    return token;
}

std::string NetworksStandIn::userOf(const std::map<std::string, Grant>& grants, const std::string& token) const {
    const auto it = grants.find(token);
    // The comparison includes equality, so a lifetime of 0 is expired even if the clock has not
    // ticked since issue.
    if (it == grants.end() || Clock::now() >= it->second.expires) return {};
    return it->second.userId;
}

// The copy is made under the lock, so the caller can serialise it while other threads post.
nlohmann::json NetworksStandIn::vkPosts() const {
    std::lock_guard lock(m_mutex);
    return m_vkPosts;
}

nlohmann::json NetworksStandIn::facebookPosts() const {
    std::lock_guard lock(m_mutex);
    return m_facebookPosts;
}

// A known path with the wrong method falls through to the 404 as well. Branches lock for
// themselves: the mutex is not recursive, so holding it around vkPosts or wallPost would deadlock.
Answer NetworksStandIn::handle(const Request& req) {
    const bool get = req.method == "GET", post = req.method == "POST";
    if (get && req.path == "/vk/oauth/authorize") return authorize(req);
    if (get && req.path == kRedirectPath) return html(200, "<html><body></body></html>");
    if ((get || post) && req.path == "/vk/method/wall.post") return wallPost(req);
    if (get && req.path == "/vk/posts") return json(200, vkPosts());
    if (post && req.path == "/facebook/login") return facebookLogin(req);
    if (post && req.path == "/facebook/me/feed") return facebookFeed(req);
    if (post && req.path == "/facebook/logout") {
        std::lock_guard lock(m_mutex);
        // Erasing an unknown session does nothing, so logging out twice succeeds twice.
        m_facebookSessions.erase(bearerOf(req));
        return json(200, {{"success", true}});
    }
    if (get && req.path == "/facebook/posts") return json(200, facebookPosts());
    if (post && req.path == "/push/send") return pushSend(req, req.body);
    if (get && req.path == "/push/poll") {
        std::lock_guard lock(m_mutex);
        auto it = m_pushQueues.find(req.param("token"));
        if (it == m_pushQueues.end()) return json(200, nlohmann::json::array());
        // The messages are moved out before the erase destroys their entry. A second poll finds no
        // entry and gets an empty array.
        auto queued = std::move(it->second);
        m_pushQueues.erase(it);
        return json(200, queued);
    }
    return json(404, {{"error", "not found"}});
}

Answer NetworksStandIn::authorize(const Request& req) {
    const auto redirect = req.param("redirect_uri");
    // Only the stand-in's own redirect page receives a token, as VK allows only the page
    // registered for the application.
    if (pathOfAddress(redirect) != kRedirectPath || !allDigits(req.param("client_id"), 7) ||
        req.param("response_type") != "token")
        return html(400, "<html><body>invalid request</body></html>");
    const auto state = req.param("state");
    std::string fragment;
    if (m_options.refuseVk) {
        fragment = "error=access_denied&error_reason=user_denied&error_description=User%20denied%20your%20request";
    } else {
        // The lock covers the token map's change and is released before the logging below.
        std::lock_guard lock(m_mutex);
        fragment = "access_token=" + issue(m_vkTokens, m_options.vkUserId) +
                   "&expires_in=" + std::to_string(m_options.tokenLifetimeSeconds) + "&user_id=" + m_options.vkUserId;
    }
    // The state arrives decoded and must be encoded again, or an "&" in it would start a new field
    // of the fragment: "a&b" goes back as "a%26b".
    if (!state.empty()) fragment += "&state=" + percentEncode(state);
    std::cout << "[networks] VK authorize for app " << req.param("client_id")
              << (m_options.refuseVk ? ": refused" : ": granted") << std::endl;
    Answer answer = html(302, "");
    answer.headers["Location"] = redirect + "#" + fragment;
    return answer;
}

// The lock is held throughout, so that the token check, the choice of the number and the append
// are one step. Refusals carry status 200 with the error in the body.
Answer NetworksStandIn::wallPost(const Request& req) {
    std::lock_guard lock(m_mutex);
    const auto user = userOf(m_vkTokens, req.param("access_token"));
    if (user.empty()) return json(200, vkError(5, "User authorization failed: invalid access_token."));
    if (req.param("owner_id") != user) return json(200, vkError(214, "Access to adding post denied"));
    const auto message = req.param("message");
    const auto attachment = req.param("attachment");
    if (message.empty() && attachment.empty())
        return json(200, vkError(100, "One of the parameters specified was missing or invalid: message is empty"));
    // Posts are appended and not removed, so the count plus one is unused: after two posts the
    // next is 3.
    const int postId = static_cast<int>(m_vkPosts.size()) + 1;
    m_vkPosts.push_back({{"post_id", postId}, {"owner_id", user}, {"message", message}, {"attachment", attachment}});
    std::cout << "[networks] VK wall post " << postId << " by user " << user << ", " << message.size() << " bytes"
              << std::endl;
    return json(200, {{"response", {{"post_id", postId}}}});
}

// The application ID and permissions are checked before the refusal option, so a malformed login
// gets its 400 or 403 even when logins are set to be cancelled.
Answer NetworksStandIn::facebookLogin(const Request& req) {
    const auto appId = req.param("app_id");
    const auto permissions = req.param("permissions");
    if (!allDigits(appId, 15)) return json(400, facebookError(101, "Invalid application ID"));
    if (permissions.find("publish_stream") == std::string::npos)
        return json(403, facebookError(200, "The permission publish_stream is required"));
    if (m_options.refuseFacebook) {
        std::cout << "[networks] Facebook login for app " << appId << ": cancelled" << std::endl;
        return json(401, facebookError(1, "The user cancelled the login"));
    }
    std::lock_guard lock(m_mutex);
    const auto session = issue(m_facebookSessions, m_options.facebookUserId);
    std::cout << "[networks] Facebook login for app " << appId << ": granted" << std::endl;
    return json(200, {{"access_token", session}, {"expires_in", m_options.tokenLifetimeSeconds}});
}

Answer NetworksStandIn::pushSend(const Request&, const std::string& body) {
    constexpr std::size_t kMaxQueued = 100;
    // With exceptions turned off, bad JSON comes back as a discarded value, which the next test
    // catches.
    const auto j = nlohmann::json::parse(body, nullptr, false);
    // The order matters: j is const, so reading a missing key is undefined and contains must come
    // first, and get needs the string test before it.
    if (j.is_discarded() || !j.is_object() || !j.contains("token") || !j["token"].is_string() ||
        j["token"].get<std::string>().empty() || j["token"].get<std::string>().size() > 256)
        return json(400, {{"error", "expected {\"token\": text, \"message\": text}"}});
    // A "custom" that is not an object is dropped. The outer message overrides one inside it:
    // message "hi" with custom {"a":1} is queued as {"custom":{"a":1,"message":"hi"}}.
    nlohmann::json custom = j.contains("custom") && j["custom"].is_object() ? j["custom"] : nlohmann::json::object();
    if (j.contains("message")) custom["message"] = j["message"];
    std::lock_guard lock(m_mutex);
    auto& queue = m_pushQueues[j["token"].get<std::string>()];
    // A token seen for the first time gets a null value from the map, which must become an array
    // before it is measured and filled.
    if (!queue.is_array()) queue = nlohmann::json::array();
    // The hundredth waiting message is accepted and the next refused until a poll empties the
    // queue.
    if (queue.size() >= kMaxQueued) return json(429, {{"error", "too many queued messages"}});
    queue.push_back({{"custom", custom}});
    std::cout << "[networks] push message queued" << std::endl;
    return json(200, {{"queued", queue.size()}});
}

Answer NetworksStandIn::facebookFeed(const Request& req) {
    std::lock_guard lock(m_mutex);
    const auto user = userOf(m_facebookSessions, bearerOf(req));
    if (user.empty()) return json(400, facebookError(190, "Invalid OAuth access token."));
    const int n = static_cast<int>(m_facebookPosts.size()) + 1;
    // The first post of user 2000002 gets the ID "2000002_1".
    const std::string id = user + "_" + std::to_string(n);
    // Fields missing from the request are stored as empty strings, as param returns them.
    m_facebookPosts.push_back(
        {{"id", id}, {"message", req.param("message")}, {"name", req.param("name")}, {"link", req.param("link")}});
    std::cout << "[networks] Facebook post " << id << std::endl;
    return json(200, {{"id", id}});
}

} // namespace lumetta::networks
