// The Facebook share client `facebook1`: login through the platform's Facebook client with the
// one permission "publish_stream", the message window, and the post to "me/feed" followed by a
// logout. The session the platform's client keeps is never seen here, let alone logged.
//
//   auto fb = Facebook1::make(ctx, params);
//   fb->createMess();   // login; on a completed login, the message window
#pragma once

#include <memory>
#include <string>

#include "outreach/ShareParams.h"
#include "platform/Services.h"

namespace lumetta {

struct AppContext;
class SendWindow;

class Facebook1 : public std::enable_shared_from_this<Facebook1> {
public:
    static std::shared_ptr<Facebook1> make(AppContext& ctx, ShareParams params);

    void createMess();
    void sendMess();

private:
    Facebook1(AppContext& ctx, ShareParams params);
    void post(const std::string& message);

    AppContext& m_ctx;
    std::string m_appID, m_lang, m_name, m_link;
    std::shared_ptr<SendWindow> m_window;
};

} // namespace lumetta
