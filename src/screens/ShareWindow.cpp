#include "screens/ShareWindow.h"

#include "shell/AppContext.h"
#include "shell/Screen.h"

namespace lumetta {

namespace {

constexpr double kFadeMs = 700;

} // namespace

void ShareWindow::open() {
    if (m_group) return;
    const Page* entries = m_ctx.elements.main_page.group("social_group");
    if (!entries) return;
    auto& s = *m_ctx.screen;

    m_group = m_ctx.platform.display.newGroup();
    m_group->setName("social_group");
    m_closing = false;
    m_ctx.platform.runtime.stage().root().insert(m_group); // above the screen, in no screen's group
    if (auto dimmer = s.create(entries->find("close_rect"))) m_group->insert(dimmer);

    if (!m_ctx.current_id) {
        // The user sees the dimmer come and fade away.
        m_ctx.log("error social");
        close();
        return;
    }
    for (const auto& key : {"window", "fb_rect", "vk_rect"})
        if (auto object = s.create(entries->find(key))) m_group->insert(object);

    m_group->setAlpha(0);
    m_fade = m_ctx.platform.runtime.transitions().to(m_group, {.alpha = 1.0, .time = kFadeMs});
}

void ShareWindow::close() {
    if (!m_group || m_closing) return;
    m_closing = true;
    if (m_fade) m_fade->cancel(); // fades out from wherever the fade-in has got to
    // Leaving, it takes no more taps: the first tap on the card after "fb" or "vk" would
    // otherwise land on the fading dimmer.
    m_group->setHitTestable(false);
    std::weak_ptr<platform::Group> weakGroup = m_group;
    m_fade = m_ctx.platform.runtime.transitions().to(m_group, {.alpha = 0.0, .time = kFadeMs, .onComplete = [this, weakGroup] {
        auto group = weakGroup.lock();
        m_ctx.screen->remove(group);
        if (group == m_group) {
            m_group = nullptr;
            m_closing = false;
        }
    }});
}

} // namespace lumetta
