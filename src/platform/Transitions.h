// Transitions of an object's properties on the runtime's clock.
//
//   transitions.to(lamp, {.alpha = 1.0, .time = 1000, .delay = 2000, .onComplete = dim});
//
// A transition reads its start values when its delay has passed, then moves each given property
// to its target over `time` through the easing; at the end the final values are set exactly and
// then onComplete runs. Cancelling stops it where it is, without onComplete; cancelling one that
// has ended does nothing. A transition on a removed object ends silently. finish() brings one to
// its end at once, cancelled or not, as if its time had run out.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/DisplayObject.h"
#include "platform/Easing.h"

namespace platform {

struct TransitionOptions {
    std::optional<double> x, y, alpha, rotation, xScale, yScale, width, height;
    double time = 500;
    double delay = 0;
    Easing easing = Easing::Linear;
    std::function<void()> onComplete;
};

class Transition {
public:
    void cancel() { m_active = false; }
    bool isActive() const { return m_active; }
    // It reached its end (its final values and onComplete), rather than being cancelled.
    bool hasEnded() const { return m_ended; }

private:
    friend class Transitions;
    std::weak_ptr<DisplayObject> m_target;
    TransitionOptions m_options;
    double m_startTime = 0; // when the delay ends
    bool m_started = false;
    bool m_active = true;
    bool m_ended = false;
    std::vector<std::pair<Property, double>> m_from;
};

using TransitionHandle = std::shared_ptr<Transition>;

class Transitions {
public:
    explicit Transitions(const double& now) : m_now(now) {}
    TransitionHandle to(const DisplayObjectPtr& target, TransitionOptions options);
    void advance(double now);
    std::size_t activeCount() const;
    // Sets the final values at once and runs onComplete, whether the transition still runs or
    // was cancelled; nothing for one that has ended, or whose target is gone or removed.
    static void finish(const TransitionHandle& transition);

private:
    const double& m_now;
    std::vector<TransitionHandle> m_transitions;
};

} // namespace platform
