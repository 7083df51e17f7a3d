/*
 * Logs the user in through a web view, takes the token from the address it is redirected to, and
 * posts the message typed in a SendWindow to the wall. createMess opens the authorize page,
 * onAddress examines the addresses reported and fills m_resp, sendMess opens the window, and the
 * window's send area leads to post. A filled m_resp counts as being authorised, so a later
 * createMess goes straight to the window. The web view and the window reach the client through
 * weak pointers, so a late callback finds nothing to act on once it is gone.
 */
#include "outreach/Vkontakte.h"

#include <cstdio>
#include <random>

#include "outreach/SendWindow.h"
#include "platform/PercentEncode.h"
#include "shell/AppContext.h"
#include "shell/Texts.h"

namespace lumetta {

namespace {

constexpr double kFadeInMs = 1000;

bool contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// 128 bits from the system's source, fresh for every authorize request.
std::string freshState() {
    std::random_device source;
    std::string out;
    for (int i = 0; i < 4; ++i) {
        char buffer[9];
        // Zero padding keeps each draw at eight digits, 0x1f giving "0000001f", so the result has
        // 32 characters; the ninth byte holds the terminator.
        std::snprintf(buffer, sizeof buffer, "%08x", static_cast<unsigned>(source()));
        out += buffer;
    }
    return out;
}

// The redirect page itself, followed by its query or fragment: a longer path or another host
// that merely begins like it is not the page.
bool isRedirectPage(const std::string& address, const std::string& redirect) {
    if (address.rfind(redirect, 0) != 0) return false;
    // The size test must come first, as it keeps the index inside the string. With a redirect of
    // ".../blank.html", ".../blank.html#a=1" passes and ".../blank.html.evil" does not.
    return address.size() == redirect.size() || address[redirect.size()] == '#' || address[redirect.size()] == '?';
}

// VK hands the token over in the fragment, which never reaches a server: a redirect that
// carries it anywhere else was not made by VK's authorisation.
std::string fragmentOf(const std::string& address) {
    const auto at = address.find('#');
    return at == std::string::npos ? std::string{} : address.substr(at + 1);
}

} // namespace

std::map<std::string, std::string> responseToTable(const std::string& text, const std::string& keySeparator,
                                                   const std::string& pairSeparator) {
    std::map<std::string, std::string> table;
    // An empty separator is found wherever the search stands; with both empty, the position would
    // never advance and the loop would not end.
    if (keySeparator.empty() || pairSeparator.empty()) return table;
    std::size_t at = 0;
    while (true) {
        const auto eq = text.find(keySeparator, at);
        if (eq == std::string::npos) break;
        const std::string key = text.substr(at, eq - at);
        const auto valueStart = eq + keySeparator.size();
        const auto amp = text.find(pairSeparator, valueStart);
        // The last pair has no separator after it and takes the rest of the text. In "a=1&b=2" the
        // first round stores a=1 and moves to position 4, the second stores b=2 and stops. A
        // repeated key keeps its last value.
        if (amp == std::string::npos) {
            table[key] = text.substr(valueStart);
            break;
        }
        table[key] = text.substr(valueStart, amp - valueStart);
        at = amp + pairSeparator.size();
    }
    return table;
}

std::string vkEncode(const std::string& text) { return platform::percentEncode(text, "_"); }

std::string VkAddresses::authorize(const std::string& clientId, const std::string& state) const {
    return base + "/oauth/authorize?client_id=" + clientId + "&scope=wall,photos&redirect_uri=" + redirect() +
           "&display=touch&response_type=token&state=" + state;
}

// The message must already be encoded: a raw "&" in it would begin another parameter.
std::string VkAddresses::wallPost(const std::string& ownerId, const std::string& accessToken,
                                  const std::string& encodedMessage, const std::string& attachment) const {
    return base + "/method/wall.post?owner_id=" + ownerId + "&access_token=" + accessToken +
           "&message=" + encodedMessage + "&attachment=" + attachment;
}

std::shared_ptr<Vkontakte> Vkontakte::make(AppContext& ctx, ShareParams params) {
    return std::shared_ptr<Vkontakte>(new Vkontakte(ctx, std::move(params)));
}

Vkontakte::Vkontakte(AppContext& ctx, ShareParams params)
    : m_ctx(ctx), m_params(std::move(params)), m_addresses{ctx.settings.vkBase()} {}

// An open message window needs no step here: releasing m_window destroys it, and its destructor
// takes it off the screen.
Vkontakte::~Vkontakte() {
    if (m_post) m_post->cancel();
    if (m_webView) m_webView->close();
}

void Vkontakte::createMess() {
    if (isAuthorised()) {
        sendMess();
        return;
    }
    // Kept for onAddress to compare. A new request replaces it, so an answer to an earlier one no
    // longer matches.
    m_state = freshState();
    // A strong pointer in the handlers would make a cycle, since the client holds the web view
    // that holds them.
    std::weak_ptr<Vkontakte> weak = weak_from_this();
    const platform::Bounds whole{0, 0, m_ctx.profile.contentWidth, m_ctx.profile.contentHeight};
    m_webView = m_ctx.platform.dialogs.showWebView(
        whole, m_addresses.authorize(m_params.idApp, m_state),
        {.onAddress = [weak](const std::string& address) { if (auto self = weak.lock()) self->onAddress(address); },
         .onError = [weak](int code, const std::string&) { if (auto self = weak.lock()) self->onWebViewError(code); }});
}

void Vkontakte::onAddress(const std::string& address) {
    if (!m_webView) return; // closed: later addresses of the page change nothing
    if (contains(address, "error") || contains(address, "cancel")) {
        closeWebView();
        return;
    }
    // Pages on the way to the redirect, such as a login form, lack these two names and leave the
    // web view open.
    if (!contains(address, "user_id")) return;
    const auto tokenAt = address.find("access_token");
    if (tokenAt == std::string::npos) return;

    if (!isRedirectPage(address, m_addresses.redirect())) {
        m_ctx.log("[VK] ответ не со страницы " + m_addresses.redirect() + ": токен не принят");
        closeWebView();
        return;
    }
    const auto hash = address.find('#');
    // A token before the "#" stands in the path or query: "blank.html?access_token=T#user_id=5" is
    // refused here.
    if (hash == std::string::npos || tokenAt < hash) {
        m_ctx.log("[VK] токен не во фрагменте адреса: токен не принят");
        closeWebView();
        return;
    }
    // The whole fragment is parsed, because the state may stand before the token.
    const auto all = responseToTable(fragmentOf(address), "=", "&");
    const auto state = all.find("state");
    // An empty m_state is refused outright, or an answer with an empty state would equal it.
    if (m_state.empty() || state == all.end() || state->second != m_state) {
        m_ctx.log("[VK] ответ с чужим state: токен не принят");
        closeWebView();
        return;
    }
    m_resp = responseToTable(address.substr(tokenAt), "=", "&");
    closeWebView();
    sendMess();
}

void Vkontakte::onWebViewError(int) {
    closeWebView();
}

void Vkontakte::closeWebView() {
    if (m_webView) m_webView->close();
    // Null is what makes onAddress ignore whatever the page still reports.
    m_webView = nullptr;
}

void Vkontakte::sendMess() {
    // A window that is already open keeps its typed text; one that has closed is replaced by a new
    // one.
    if (m_window && m_window->isOpen()) return;
    std::weak_ptr<Vkontakte> weak = weak_from_this();
    m_window = SendWindow::open(m_ctx, {.picture = m_params.lang + ".vk.share.png",
                                        .fadeInMs = kFadeInMs,
                                        .onSend = [weak](const std::string& message) {
                                            if (auto self = weak.lock()) self->post(message);
                                        }});
}

void Vkontakte::post(const std::string& message) {
    const auto token = m_resp["access_token"];
    // The footer is joined on before encoding, so its line feeds are escaped too: "Hi" and a
    // footer starting with two of them give "Hi%0A%0A" and so on.
    const auto url = m_addresses.wallPost(m_resp["user_id"], token, vkEncode(message + m_params.footer), m_params.url);
    auto& ctx = m_ctx;
    m_post = ctx.platform.http.request({.method = "POST", .url = url, .maxBodyBytes = 256 * 1024},
                                       [&ctx, token](const platform::HttpResponse& r) {
                                           if (r.isNetworkError) {
                                               ctx.log("Network error!");
                                               return;
                                           }
                                           // An answer that echoes the request must not put the token on the console.
                                           std::string body = r.body;
                                           // An empty token would match at every position, and
                                           // each replacement would only insert text, without end.
                                           if (!token.empty())
                                               for (auto at = body.find(token); at != std::string::npos; at = body.find(token, at))
                                                   body.replace(at, token.size(), "…");
                                           ctx.log("RESPONSE: " + body);
                                       });
    // The window counts as closed at once, so another touch on its send area during the fade posts
    // nothing.
    if (m_window) m_window->close();
    const auto& lang = m_ctx.profile.language;
    m_ctx.platform.dialogs.showAlert(m_ctx.T->text("m_share", lang, 3), m_ctx.T->text("m_share", lang, 4), {"OK"}, {});
}

} // namespace lumetta
