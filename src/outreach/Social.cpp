/*
 * Runs one share at a time: make_share checks that a share is possible, closes the share window
 * and sends a probe, and only when the probe is answered does startClient build the network's
 * client and start it. The pending probe and the client are both replaced by a newer share.
 */
#include "outreach/Social.h"

#include "outreach/Analytics.h"
#include "outreach/Facebook1.h"
#include "outreach/OutreachContext.h"
#include "outreach/Vkontakte.h"
#include "shell/Texts.h"

namespace lumetta {

Social::~Social() {
    if (m_probe) m_probe->cancel(); // its answer would reach this module
}

std::string Social::shareText(const std::string& header) const {
    const auto& lang = m_ctx.profile.language;
    return "\n\n" + m_ctx.T->text("m_share", lang, 1) + header + m_ctx.T->text("m_share", lang, 2);
}

void Social::make_share(const std::string& network) {
    if (network != "fb" && network != "vk") return;
    if (!m_ctx.current_id || m_ctx.current_id->empty() || m_ctx.simulator) return;

    if (closeShareWindow) closeShareWindow();
    // This share keeps the episode it began with, whatever the screens do meanwhile.
    const std::string id = *m_ctx.current_id;

    // An unanswered probe of an earlier share is dropped, so two quick taps start one client, not
    // two.
    if (m_probe) m_probe->cancel();
    m_probe = m_ctx.platform.http.request(
        {.url = m_ctx.settings.probeLink, .maxBodyBytes = 1024 * 1024}, [this, network, id](const platform::HttpResponse& r) {
            m_probe.reset();
            // Only a network error stops the share; a reply with an HTTP error status still shows
            // that the network is reachable.
            if (r.isNetworkError) {
                const auto& lang = m_ctx.profile.language;
                m_ctx.platform.dialogs.showAlert(m_ctx.T->text("m_alerts", lang, 18), m_ctx.T->text("m_alerts", lang, 19),
                                                 {"OK"}, {});
                return;
            }
            startClient(network, id);
        });
}

void Social::startClient(const std::string& network, const std::string& id) {
    // Looked up after the probe, so an episode gone by then ends the share quietly.
    const EpisodeRecord* record = m_ctx.findEpisode(id);
    if (!record) return;
    m_ctx.analytics->add("Share to " + network);
    // One share at a time: the client of an earlier one goes, with its window or web view.
    m_facebook = nullptr;
    m_vkontakte = nullptr;

    const auto& settings = m_ctx.settings;
    ShareParams params{.lang = m_ctx.profile.language, .url = settings.storeLink};
    if (network == "fb") {
        params.idApp = settings.facebookAppId;
        params.name = shareText(record->header);
        m_facebook = Facebook1::make(m_ctx, std::move(params));
        m_facebook->createMess();
    } else {
        params.idApp = settings.vkAppId;
        params.footer = shareText(record->header);
        // The client must be held by a shared_ptr before createMess, which takes weak pointers to
        // it.
        m_vkontakte = Vkontakte::make(m_ctx, std::move(params));
        m_vkontakte->createMess();
    }
}

} // namespace lumetta
