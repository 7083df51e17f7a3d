#include "screens/PageMain.h"

#include "screens/Effects.h"
#include "screens/ScreensContext.h"
#include "screens/ShareWindow.h"
#include "screens/Virus.h"
#include "shell/Screen.h"

namespace lumetta {

namespace {

constexpr double kSmokeMs = 3000;
constexpr double kWalkerPollMs = 500;
constexpr double kSwayMs = 2000;
constexpr double kTickMs = 1000;
constexpr int kResetAfterTicks = 1200; // twenty minutes, then every timer starts afresh

} // namespace

PageMain::PageMain(ScreensContext& ctx) : m_ctx(ctx), m_walker(ctx), m_doYouKnow(ctx), m_settings(ctx) {}

void PageMain::add(const char* key) {
    if (auto object = m_ctx.screen->create(m_ctx.elements.main_page.find(key))) m_group->insert(object);
}

platform::GroupPtr PageMain::newScreen() {
    m_group = m_ctx.platform.display.newGroup();
    m_doYouKnow.reset(m_group);
    m_settings.reset(m_group);
    m_ctx.location.clear(); // the back key offers to leave the app from here

    // Each element above the ones before it; the timers start where the scene needs them.
    if (m_ctx.profile.isTablet()) {
        for (const char* key : {"background", "lamp1", "lamp2", "lamp3", "screen1", "screen2", "dym1", "dym2", "dym3", "dym4"})
            add(key);
        startSmoke();
        add("moregames_rect");
        switch (m_random.between(0, 2)) {
        case 1: add("person1"); break;
        case 2: add("person2"); break;
        default: break;
        }
        // The walker's body stands above its legs.
        for (const char* key : {"kettlebot", "leiko1noga1", "leiko1noga2", "leiko"}) add(key);
        startFigureTimer();
        // Each hand below its figure.
        for (const char* key : {"virus3ruka", "virus3", "leiko2ruka", "leiko2"}) add(key);
        startTick();
        for (const char* key : {"cartoons_rect", "store_rect", "dyk_open_rect", "settings_rect", "bottle_rect", "rating"})
            add(key);
    } else {
        for (const char* key : {"background", "lamp1", "lamp2", "dym1", "dym2", "dym3", "dym4"}) add(key);
        startSmoke();
        for (const char* key : {"moregames_rect", "leiko", "zaplatka"}) add(key);
        startFigureTimer();
        for (const char* key : {"virus3ruka", "virus3", "leiko2ruka", "leiko2"}) add(key);
        startTick();
        for (const char* key : {"dyk_open_rect", "cartoons_rect", "store_rect", "settings_rect", "bottle_rect", "rating"})
            add(key);
    }
    startIdleAnimation();
    return m_group;
}

void PageMain::startSmoke() {
    m_ctx.screen->delay(kSmokeMs, 0, [this](int) { smoke(); });
}

void PageMain::startFigureTimer() {
    if (m_ctx.profile.isTablet())
        m_ctx.screen->delay(kWalkerPollMs, 0, [this](int) { m_walker.poll(m_group); });
    else
        m_ctx.screen->delay(kSwayMs, 0, [this](int) { sway(); });
}

void PageMain::startTick() {
    m_ctx.screen->delay(kTickMs, 0, [this](int n) { tick(n); });
}

void PageMain::startIdleAnimation() {
    if (m_ctx.virus) m_ctx.virus->start(m_ctx.elements.main_page.virus_coords);
}

void PageMain::smoke() {
    // The puffs rise one after another, half a second apart; a missing one leaves no gap.
    double offset = 0;
    for (const char* name : {"dym1", "dym2", "dym3", "dym4"}) {
        auto puff = Screen::getObject(m_group, name);
        if (!puff) continue;
        m_ctx.screen->transition(puff, {.alpha = 1.0, .time = 300, .delay = offset});
        m_ctx.screen->transition(puff, {.alpha = 0.0, .time = 300, .delay = offset + 1500});
        offset += 500;
    }
}

void PageMain::wave() {
    auto& s = *m_ctx.screen;
    if (auto hand = Screen::getObject(m_group, "virus3ruka")) {
        const double x = hand->x();
        s.transition(hand, {.x = x + 30, .time = 80});
        s.transition(hand, {.x = x, .time = 80, .delay = 80});
    }
    if (auto hand = Screen::getObject(m_group, "leiko2ruka")) {
        const double x = hand->x();
        s.transition(hand, {.x = x - 30, .time = 80, .delay = 240});
        s.transition(hand, {.x = x, .time = 80, .delay = 320});
    }
}

void PageMain::tick(int n) {
    if (m_random.between(1, 2) == 1) wave();
    auto lamp = [this](const char* name) { return Screen::getObject(m_group, name); };
    if (m_ctx.effects) {
        if (n % 20 == 0) m_ctx.effects->lightLamp(lamp("lamp1"));
        if (n % 30 == 0) {
            m_ctx.effects->lightLamp(lamp("lamp2"));
            if (m_ctx.profile.isTablet()) rotate_kettlebot();
        }
        if (m_ctx.profile.isTablet() && n % 25 == 0) m_ctx.effects->lightLamp(lamp("lamp3"));
    }
    if (n > kResetAfterTicks) reset();
}

void PageMain::reset() {
    // Only the timers and the walker's place are renewed: a lamp or puff caught mid-fade keeps
    // its alpha, the swaying figure its lean and the legs their angle and mirror.
    m_ctx.screen->cancelAllTimers();
    m_ctx.screen->cancelAllTransitions();
    if (m_ctx.profile.isTablet()) m_walker.putHome(m_group);
    if (m_ctx.virus) m_ctx.virus->stop();
    startSmoke();
    startFigureTimer();
    startTick();
    startIdleAnimation();
    // A window or the panel caught opening, closing or turning ends that move now; last, as on
    // every screen, since an owed move's end may lead to another screen.
    m_ctx.screen->finishOwedTransitions();
}

void PageMain::sway() {
    if (m_random.between(1, 2) != 1) return;
    auto figure = Screen::getObject(m_group, "leiko1");
    const auto* entry = m_ctx.elements.main_page.find("leiko");
    m_ctx.pos_rot = m_ctx.pos_rot == 40 ? 0 : 40;
    if (!figure || !entry) return;
    m_ctx.screen->transition(figure, {.x = entry->x + 2 * m_ctx.pos_rot, .rotation = m_ctx.pos_rot, .time = 400});
}

void PageMain::rotate_kettlebot() {
    if (m_ctx.effects) m_ctx.effects->rotate_kettlebot();
}

void PageMain::social_window() {
    if (m_ctx.shareWindow) m_ctx.shareWindow->open();
}

void PageMain::close_social_window() {
    if (m_ctx.shareWindow) m_ctx.shareWindow->close();
}

} // namespace lumetta
