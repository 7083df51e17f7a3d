// The screen operations every screen builds with: the element factory `create`, line wrapping,
// the stashed timers and transitions that a screen change cancels, tearing a screen down, and
// lookups by name and by id. Held in ctx.screen.
//
//   auto& s = *ctx.screen;
//   auto lamp = s.create(ctx.elements.main_page.find("lamp1"));     // at the descriptor's x, y
//   auto moved = s.create(desc, {}, 100.0);                          // x replaced, y kept
//   s.delay(1000, 0, [&](int n) { if (n % 20 == 0) blink(); });     // into timerStash
//   ctx.rootGroup = s.empty();                                       // at every screen change
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/DisplayObject.h"
#include "platform/Group.h"
#include "platform/Timers.h"
#include "platform/Transitions.h"
#include "shell/Element.h"

namespace lumetta {

struct AppContext;
struct EpisodeRecord;

class Screen {
public:
    explicit Screen(AppContext& ctx) : m_ctx(ctx) {}

    // Builds the element of the descriptor. Null (with a console line) when there is no
    // descriptor, the picture cannot be loaded, or a text element has an empty text.
    platform::DisplayObjectPtr create(const ElementDescriptor* descriptor, std::optional<std::string> text = {},
                                      std::optional<double> x = {}, std::optional<double> y = {});

    // Wrapped text block anchored top-left; null when the text is empty. Sets ctx.numStr.
    platform::GroupPtr autoWrappedText(const std::string& text, const std::string& font = {},
                                       std::optional<double> size = {}, std::optional<RGB> color = {},
                                       std::optional<double> width = {}, bool justify = false);

    // A timer of `count` firings (0: without end) every `ms`, kept in timerStash.
    platform::TimerHandle delay(double ms, int count, std::function<void(int)> listener);
    // A transition kept in transitionStash.
    platform::TransitionHandle transition(const platform::DisplayObjectPtr& target, platform::TransitionOptions options);
    // The same for a move whose end is owed to the user (a window opening or closing, a confirmed
    // deletion's slide, a favourite's swap, a back button's slide): a screen change cancels it with the rest, but the
    // twenty-minute reset of a screen's tick, which cancels every stashed transition, then
    // brings it to its end at once (finishOwedTransitions), so nothing is left part-way.
    platform::TransitionHandle transitionToEnd(const platform::DisplayObjectPtr& target,
                                               platform::TransitionOptions options);
    void cancelAllTimers();
    void cancelAllTransitions();
    // After a reset's cancelAllTransitions: every owed move cut short reaches its end, in the
    // order the moves began (final values, then onComplete). A reset calls it last, once its own
    // timers run again: a back button's slide ends in another screen, which empties the stashes.
    void finishOwedTransitions();

    // Removes the object and everything below it, counting each object once in ctx.numObj.
    void remove(const platform::DisplayObjectPtr& object);
    // Clears the current screen (stashes, idle animation, rootGroup, current_id) and returns the
    // new empty group. The new group already takes the old one's place in the stage (so it stays
    // below the borders and the top-level groups of the idle figures and banners) and is already
    // ctx.rootGroup; callers still write `ctx.rootGroup = screen.empty();` for clarity.
    platform::GroupPtr empty();

    // First object below the container with this name, depth first. A group with children is
    // searched, never returned itself. Null for a null container or an empty name.
    static platform::DisplayObjectPtr getObject(const platform::DisplayObjectPtr& container, const std::string& name);
    // First record whose id equals `id`; null for a null or empty list or an empty id.
    static EpisodeRecord* getArrayObject(std::vector<EpisodeRecord>* list, const std::string& id);

    // Set by the idle animation's module: how empty() stops it. Unset: nothing to stop.
    std::function<void()> stopIdleAnimation;

private:
    AppContext& m_ctx;
    std::vector<platform::TransitionHandle> m_owed; // the transitionToEnd ones of this screen
};

} // namespace lumetta
