/*
 * Posts a message to the user's Facebook feed in two logins. createMess logs in and, on success,
 * sendMess opens the message window; the window's onSend passes the text to post, which logs in
 * again, sends the request and closes the window. Each callback holds the client weakly, so the
 * client has to be owned by a shared_ptr, and once its owner drops it the pending steps do nothing
 * more than log out.
 */
#include "outreach/Facebook1.h"

#include "outreach/SendWindow.h"
#include "shell/AppContext.h"
#include "shell/Texts.h"

namespace lumetta {

namespace {

constexpr double kFadeInMs = 700;
const std::vector<std::string> kPermissions = {"publish_stream"};

bool completedLogin(const platform::FacebookEvent& e) {
    return e.type == platform::FacebookEvent::Type::Login && !e.isError;
}

} // namespace

std::shared_ptr<Facebook1> Facebook1::make(AppContext& ctx, ShareParams params) {
    // The constructor is private, so std::make_shared cannot call it. Ownership by a shared_ptr
    // from the start is what lets weak_from_this work in the methods below.
    return std::shared_ptr<Facebook1>(new Facebook1(ctx, std::move(params)));
}

Facebook1::Facebook1(AppContext& ctx, ShareParams params)
    : m_ctx(ctx), m_appID(std::move(params.idApp)), m_lang(std::move(params.lang)), m_name(std::move(params.name)),
      m_link(std::move(params.url)) {
    m_ctx.log(m_appID);
}

void Facebook1::createMess() {
    std::weak_ptr<Facebook1> weak = weak_from_this();
    m_ctx.platform.facebook.login(m_appID, kPermissions, [weak](const platform::FacebookEvent& e) {
        // A failed or cancelled login leaves the app as it was.
        if (auto self = weak.lock(); self && completedLogin(e)) self->sendMess();
    });
}

void Facebook1::sendMess() {
    // A login completed while the window is still open must not put a second one over it; a window
    // that was closed is replaced by a new one.
    if (m_window && m_window->isOpen()) return;
    std::weak_ptr<Facebook1> weak = weak_from_this();
    m_window = SendWindow::open(m_ctx, {.picture = m_lang + ".fb.share.png",
                                        .fadeInMs = kFadeInMs,
                                        .onSend = [weak](const std::string& message) {
                                            if (auto self = weak.lock()) self->post(message);
                                        }});
}

void Facebook1::post(const std::string& message) {
    auto& ctx = m_ctx;
    std::weak_ptr<Facebook1> weak = weak_from_this();
    // The context is captured apart from the client, so the logout on a Request event still
    // happens when the client is gone. A failed login matches neither branch and leaves the window
    // open with its text.
    ctx.platform.facebook.login(m_appID, kPermissions, [&ctx, weak, message](const platform::FacebookEvent& e) {
        if (completedLogin(e)) {
            auto self = weak.lock();
            if (!self) return;
            ctx.platform.facebook.request("me/feed", "POST",
                                          {{"message", message}, {"name", self->m_name}, {"link", self->m_link}});
            if (self->m_window) self->m_window->close();
            const auto& lang = ctx.profile.language;
            ctx.platform.dialogs.showAlert(ctx.T->text("m_share", lang, 3), ctx.T->text("m_share", lang, 4), {"OK"}, {});
        } else if (e.type == platform::FacebookEvent::Type::Request) {
            // Every post ends the session, so the next share asks to log in again.
            ctx.platform.facebook.logout();
        }
    });
}

} // namespace lumetta
