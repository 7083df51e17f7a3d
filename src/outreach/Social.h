// Social sharing of the episode the info screen shows, to Facebook ("fb") or VK ("vk").
//
//   ctx.social->make_share("vk");   // the share window's buttons, through the dispatcher
//
// After a connectivity probe a client of the chosen network is made for this share alone (its
// VK token goes with it) and asked to log in and open the message window.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "outreach/ShareParams.h"
#include "platform/Http.h"

namespace lumetta {

struct OutreachContext;
class Facebook1;
class Vkontakte;

class Social {
public:
    explicit Social(OutreachContext& ctx) : m_ctx(ctx) {}
    ~Social();

    void make_share(const std::string& network);

    // Set by the top: how a share closes the share window, a screen's (screens/ShareWindow.h).
    std::function<void()> closeShareWindow;

    // The share text: two line feeds, m_share 1, the episode's title, m_share 2.
    std::string shareText(const std::string& header) const;

    // The clients of the latest share, null when none of that network was made.
    const std::shared_ptr<Facebook1>& facebook() const { return m_facebook; }
    const std::shared_ptr<Vkontakte>& vkontakte() const { return m_vkontakte; }

private:
    void startClient(const std::string& network, const std::string& id);

    OutreachContext& m_ctx;
    platform::HttpTransferPtr m_probe;
    std::shared_ptr<Facebook1> m_facebook;
    std::shared_ptr<Vkontakte> m_vkontakte;
};

} // namespace lumetta
