#include "screens/Virus.h"

#include "shell/AppContext.h"
#include "shell/Screen.h"

namespace lumetta {

namespace {

constexpr double kTickMs = 1000;
constexpr double kTravelMs = 1000;

// Every list must hold a value for each slot, or a visit could read past the end.
bool complete(const VirusCoords& c) {
    const std::size_t n = c.size();
    return n > 0 && c.start.y.size() >= n && c.start.r.size() >= n && c.finish.x.size() >= n &&
           c.finish.y.size() >= n && c.finish.r.size() >= n;
}

} // namespace

Virus::~Virus() {
    // The runtime may outlive the module; its timers must not call back into it.
    for (auto& t : m_timers)
        if (t) t->cancel();
    if (m_ctx.screen && m_ctx.screen->stopIdleAnimation) m_ctx.screen->stopIdleAnimation = nullptr;
}

double Virus::hiddenY() const { return m_ctx.profile.contentHeight + 500; }

void Virus::init() {
    auto& stage = m_ctx.platform.runtime.stage().root();
    m_group = m_ctx.platform.display.newGroup();
    m_group->setName("viruses");
    // Right above the screens' root group: over every screen, under the borders and banners.
    std::size_t index = stage.numChildren();
    if (m_ctx.rootGroup)
        if (auto found = stage.indexOf(*m_ctx.rootGroup)) index = *found + 1;
    stage.insert(index, m_group);

    const auto& page = m_ctx.elements.main_page;
    m_figures[0] = m_ctx.screen->create(page.find("virus1"));
    m_figures[1] = m_ctx.screen->create(page.find("virus2"));
    for (const auto& f : m_figures)
        if (f) m_group->insert(f);

    m_ctx.screen->stopIdleAnimation = [this] { stop(); };
    m_ctx.log("[Viruses] инициализация");
}

void Virus::start(const std::optional<VirusCoords>& coords) {
    if (!coords || !complete(*coords) || !m_figures[0] || !m_figures[1]) {
        m_ctx.log("[Viruses] отсутствуют координаты");
        return;
    }
    if (m_running) {
        m_ctx.log("[Viruses] уже выполняется");
        return;
    }
    m_coords = *coords;
    m_running = true;
    m_group->toFront(); // the borders come back above it in this frame's listeners
    m_timers.push_back(m_ctx.platform.runtime.timers().start(kTickMs, 0, [this](int) { tick(); }));
    m_ctx.log("[Viruses] старт");
}

void Virus::tick() {
    const double stay = 1000.0 * m_random.between(3, 7);
    const int drawn = m_random.between(1, 2);
    const int me = drawn - 1;
    const int other = 1 - me;
    if (m_slots[me] != 0) return; // a figure that is out is left alone

    const int slot = m_random.between(1, static_cast<int>(m_coords.size()));
    if (slot == m_slots[other]) {
        m_slots[me] = 0; // two figures never share a spot
        return;
    }
    send(drawn, slot, stay);
}

void Virus::send(int figure, int slot, double stay) {
    auto& transitions = m_ctx.platform.runtime.transitions();
    const auto& target = m_figures[figure - 1];
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const double sx = m_coords.start.x[i], sy = m_coords.start.y[i], sr = m_coords.start.r[i];
    const double fx = m_coords.finish.x[i], fy = m_coords.finish.y[i], fr = m_coords.finish.r[i];
    m_slots[figure - 1] = slot;

    // The rotation is not reset first: the figure turns out from wherever it was left.
    keep(transitions.to(target, {.x = sx, .time = 1}));
    keep(transitions.to(target, {.y = sy, .time = 50, .delay = 50}));
    keep(transitions.to(target, {.x = fx, .y = fy, .rotation = fr, .time = kTravelMs, .delay = 100}));
    keep(transitions.to(target, {.x = sx, .y = sy, .rotation = sr, .time = kTravelMs, .delay = stay + 100}));
    // Figure 1 rests a moment at its start spot before it drops away; figure 2 drops at once.
    const double hideAt = figure == 1 ? stay + 1150 : stay + 1100;
    keep(transitions.to(target, {.y = hiddenY(), .time = 1, .delay = hideAt}));

    keepActive(m_timers, m_ctx.platform.runtime.timers().start(stay + 1250, 1, [this, figure](int) {
        m_slots[figure - 1] = 0;
    }));
}

void Virus::stop() {
    for (auto& t : m_timers)
        if (t) t->cancel();
    for (auto& t : m_transitions)
        if (t) t->cancel();
    m_timers.clear();
    m_transitions.clear();
    for (const auto& f : m_figures)
        if (f) f->setY(hiddenY());
    m_slots = {0, 0};
    m_running = false;
    m_ctx.log("[Viruses] стоп");
}

} // namespace lumetta
