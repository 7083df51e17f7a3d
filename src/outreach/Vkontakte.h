// The VK share client `vkontakte`: authorisation through VK's OAuth page in a web view, the
// token taken from the redirect, and the wall post over VK's HTTP API.
//
//   auto vk = Vkontakte::make(ctx, params);
//   vk->createMess();   // authorize page; on the redirect with a token, the message window
//
// The redirect is taken only from the configured redirect page and only with the `state` that
// this client's authorize request carried, so a page cannot hand the app a token of its own.
// The token lives in this object alone: never stored, never logged.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "outreach/ShareParams.h"
#include "platform/Dialogs.h"
#include "platform/Http.h"

namespace lumetta {

struct AppContext;
class SendWindow;

// A query-like text into a map: "a=1&b=2" with "=" and "&". No decoding.
std::map<std::string, std::string> responseToTable(const std::string& text, const std::string& keySeparator,
                                                   const std::string& pairSeparator);
// Every byte but an ASCII letter, digit or underscore as "%XX".
std::string vkEncode(const std::string& text);

struct VkAddresses {
    std::string base; // scheme and host of the VK API, e.g. "https://api.vk.com"
    std::string authorize(const std::string& clientId, const std::string& state) const;
    std::string redirect() const { return base + "/blank.html"; }
    std::string wallPost(const std::string& ownerId, const std::string& accessToken, const std::string& encodedMessage,
                         const std::string& attachment) const;
};

class Vkontakte : public std::enable_shared_from_this<Vkontakte> {
public:
    static std::shared_ptr<Vkontakte> make(AppContext& ctx, ShareParams params);
    ~Vkontakte();

    void createMess();
    void sendMess();

    // What the web view reports: each address it is about to load, and a failure.
    void onAddress(const std::string& address);
    void onWebViewError(int code);

    bool isAuthorised() const { return !m_resp.empty(); }

private:
    Vkontakte(AppContext& ctx, ShareParams params);
    void post(const std::string& message);
    void closeWebView();

    AppContext& m_ctx;
    ShareParams m_params;
    VkAddresses m_addresses;
    std::string m_state;
    std::map<std::string, std::string> m_resp;
    platform::WebViewPtr m_webView;
    std::shared_ptr<SendWindow> m_window;
    platform::HttpTransferPtr m_post;
};

} // namespace lumetta
