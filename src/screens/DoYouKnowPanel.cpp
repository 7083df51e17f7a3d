#include "screens/DoYouKnowPanel.h"

#include "shell/AppContext.h"
#include "shell/Screen.h"
#include "shell/Texts.h"

namespace lumetta {

namespace {

constexpr double kPhoneHeaderY = 145; // the phone layouts' header entry is not used for y
constexpr double kAnswerGap = 7;

} // namespace

void DoYouKnowPanel::reset(const platform::GroupPtr& home) {
    m_home = home;
    m_panel = nullptr;
    m_header = nullptr;
    m_answer = nullptr;
    m_closing = false;
}

int DoYouKnowPanel::drawFact() {
    const int count = m_ctx.T ? static_cast<int>(m_ctx.T->count("adv_h", m_ctx.profile.language)) : 0;
    return m_random.between(1, count > 0 ? count : 1);
}

platform::DisplayObjectPtr DoYouKnowPanel::makeHeader(int fact, double x, double y) {
    const std::string text = m_ctx.T ? m_ctx.T->text("adv_h", m_ctx.profile.language, fact) : std::string();
    return m_ctx.screen->create(m_ctx.elements.main_page.find("dyk_header_text"), text, x, y);
}

platform::DisplayObjectPtr DoYouKnowPanel::makeAnswer(int fact, double x, const platform::DisplayObjectPtr& header) {
    const std::string text = m_ctx.T ? m_ctx.T->text("adv_t", m_ctx.profile.language, fact) : std::string();
    const double y = header ? header->y() + header->height() + kAnswerGap : 0;
    return m_ctx.screen->create(m_ctx.elements.main_page.find("dyk_description_text"), text, x, y);
}

// Its moves are owed ones (Screen::transitionToEnd): the home screen's reset, which cancels every
// stashed transition, brings an opening, a close or a turn of the button it cuts short to its end.
void DoYouKnowPanel::open() {
    if (m_panel || !m_home) return; // open, or still closing
    const auto& page = m_ctx.elements.main_page;
    auto& s = *m_ctx.screen;
    const double height = m_ctx.profile.contentHeight;

    m_panel = m_ctx.platform.display.newGroup();
    m_panel->setName("dyk");
    m_closing = false;

    auto dimmer = s.create(page.find("dyk_back_rect"));
    if (dimmer) m_home->insert(dimmer);
    if (auto popup = s.create(page.find("dyk_popup"))) m_panel->insert(popup);

    const int fact = drawFact();
    const auto* headerEntry = page.find("dyk_header_text");
    const double x = m_ctx.profile.centerX();
    const double y = m_ctx.profile.isTablet() && headerEntry ? headerEntry->y : kPhoneHeaderY;
    m_header = makeHeader(fact, x, y);
    if (m_header) m_panel->insert(m_header);
    m_answer = makeAnswer(fact, x, m_header);
    if (m_answer) m_panel->insert(m_answer);

    if (auto cover = s.create(page.find("dyk_zaglushka_rect"))) m_panel->insert(cover);
    if (auto tip = s.create(page.find("dyk_tip"))) m_panel->insert(tip);

    m_panel->setY(-height);
    if (dimmer) s.transitionToEnd(dimmer, {.alpha = 0.6, .time = 800});
    s.transitionToEnd(m_panel, {.y = 0.0, .time = 800, .delay = 200, .easing = platform::Easing::OutBack});
    m_home->insert(m_panel);
}

void DoYouKnowPanel::close() {
    auto dimmer = Screen::getObject(m_home, "close_doYouKnow");
    if (!dimmer || m_closing) return;
    m_closing = true;
    auto& s = *m_ctx.screen;
    dimmer->setTouchListener({}); // taps on it now reach what lies below

    std::weak_ptr<platform::DisplayObject> weakDimmer = dimmer;
    std::weak_ptr<platform::Group> weakPanel = m_panel;
    s.transitionToEnd(dimmer, {.alpha = 0.0, .time = 800, .delay = 700, .onComplete = [this, weakDimmer, weakPanel] {
        m_ctx.screen->remove(weakDimmer.lock());
        auto panel = weakPanel.lock();
        m_ctx.screen->remove(panel);
        if (panel == m_panel) {
            m_panel = nullptr;
            m_header = nullptr;
            m_answer = nullptr;
            m_closing = false;
        }
    }});
    if (m_panel)
        s.transitionToEnd(m_panel, {.y = -m_ctx.profile.contentHeight, .time = 800, .easing = platform::Easing::InBack});
}

void DoYouKnowPanel::nextTip() {
    if (!m_panel) return;
    m_angle = m_angle == 180.0 ? 0.0 : 180.0;
    const int fact = drawFact();
    auto& s = *m_ctx.screen;

    if (auto tip = Screen::getObject(m_panel, "dyk_tip")) s.transitionToEnd(tip, {.rotation = *m_angle, .time = 600});

    // The texts are swapped at once: the new ones go on top of the panel. They are wrapped
    // blocks (groups of lines), which a lookup by name never returns, so the panel keeps them.
    double x = m_ctx.profile.centerX();
    double y = m_ctx.profile.isTablet() ? 0 : kPhoneHeaderY;
    if (m_header) {
        x = m_header->x();
        y = m_header->y();
        s.remove(m_header);
    }
    m_header = makeHeader(fact, x, y);
    if (m_header) m_panel->insert(m_header);

    const double answerX = m_answer ? m_answer->x() : x;
    s.remove(m_answer);
    m_answer = makeAnswer(fact, answerX, m_header);
    if (m_answer) m_panel->insert(m_answer);
}

} // namespace lumetta
