// The idle animation: two figures that now and then come in at a spot of the current screen,
// stay a few seconds and go back. They live in a top-level group of their own above the
// screens, and their timers and transitions are kept apart from the screens' stashes, so a
// screen change touches them only through stop().
//
//   ctx.virus->init();                                           // once, at start-up
//   ctx.virus->start(ctx.elements.main_page.virus_coords);       // each screen that shows them
//   ctx.virus->stop();                                           // every screen change (empty)
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "platform/DisplayObject.h"
#include "platform/Group.h"
#include "platform/Timers.h"
#include "platform/Transitions.h"
#include "shell/Element.h"
#include "shell/EndedHandles.h"
#include "shell/RandomSource.h"

namespace lumetta {

struct AppContext;

class Virus {
public:
    explicit Virus(AppContext& ctx) : m_ctx(ctx) {}
    ~Virus();

    // Makes the group and both figures and lets empty() stop the animation.
    void init();
    void start(const std::optional<VirusCoords>& coords);
    void stop();

    bool isRunning() const { return m_running; }
    // 0 when the figure (1 or 2) is idle, else the slot it is out on.
    int slot(int figure) const { return m_slots[figure - 1]; }
    const platform::DisplayObjectPtr& figure(int figure) const { return m_figures[figure - 1]; }
    const platform::GroupPtr& group() const { return m_group; }
    RandomSource& random() { return m_random; }

private:
    void tick();
    void send(int figure, int slot, double stayMs);
    void keep(platform::TransitionHandle handle) { keepActive(m_transitions, std::move(handle)); }
    double hiddenY() const;

    AppContext& m_ctx;
    platform::GroupPtr m_group;
    std::array<platform::DisplayObjectPtr, 2> m_figures;
    std::array<int, 2> m_slots{0, 0};
    VirusCoords m_coords;
    bool m_running = false;
    std::vector<platform::TimerHandle> m_timers;
    std::vector<platform::TransitionHandle> m_transitions;
    RandomSource m_random;
};

} // namespace lumetta
