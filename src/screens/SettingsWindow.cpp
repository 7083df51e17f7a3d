#include "screens/SettingsWindow.h"

#include "shell/AppContext.h"
#include "shell/Screen.h"

namespace lumetta {

namespace {

double markAlpha(bool on) { return on ? 1.0 : 0.01; }

} // namespace

void SettingsWindow::reset(const platform::GroupPtr& home) {
    m_home = home;
    m_group = nullptr;
    m_closing = false;
}

// Its moves are owed ones (Screen::transitionToEnd): the home screen's reset, which cancels every
// stashed transition, brings an opening or a close it cuts short to its end instead of leaving
// the window part-way.
void SettingsWindow::open() {
    if (m_group || !m_home) return; // open, or closing and not yet removed
    const Page* entries = m_ctx.elements.main_page.group("settings_group");
    if (!entries) return;
    auto& s = *m_ctx.screen;

    m_group = m_ctx.platform.display.newGroup();
    m_group->setName("settings_group");
    m_closing = false;
    auto dimmer = s.create(entries->find("close_rect"));
    for (const auto& object : {dimmer, s.create(entries->find("window")), s.create(entries->find("sound_check")),
                               s.create(entries->find("music_check"))})
        if (object) m_group->insert(object);

    // The dimmer lies inside the group: it darkens while it slides in with the window.
    m_group->setY(-m_ctx.profile.contentHeight);
    if (dimmer) s.transitionToEnd(dimmer, {.alpha = 0.6, .time = 800});
    s.transitionToEnd(m_group, {.y = 0.0, .time = 800, .delay = 200, .easing = platform::Easing::OutBack});
    m_home->insert(m_group);
    refresh();
}

void SettingsWindow::refresh() {
    if (!m_group) return;
    const SoundSettings sounds = m_ctx.sounds.value_or(SoundSettings{});
    if (auto mark = Screen::getObject(m_group, "sound_check")) mark->setAlpha(markAlpha(sounds.isSound));
    if (auto mark = Screen::getObject(m_group, "music_check")) mark->setAlpha(markAlpha(sounds.isMusic));
}

void SettingsWindow::close() {
    if (m_closing) return; // the keys can press the dimmer again while it fades
    auto& s = *m_ctx.screen;
    if (auto dimmer = Screen::getObject(m_home, "close_settings")) {
        m_closing = true;
        dimmer->setTouchListener({});
        std::weak_ptr<platform::Group> weakGroup = m_group;
        s.transitionToEnd(dimmer, {.alpha = 0.0, .time = 1000, .onComplete = [this, weakGroup] {
            auto group = weakGroup.lock();
            m_ctx.screen->remove(group);
            if (group == m_group) {
                m_group = nullptr;
                m_closing = false;
            }
        }});
    }
    if (m_group)
        s.transitionToEnd(m_group, {.y = -m_ctx.profile.contentHeight, .time = 800, .easing = platform::Easing::InBack});
}

} // namespace lumetta
