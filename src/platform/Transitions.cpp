/*
 * Moves properties of display objects over time. to() stores a transition with its start time;
 * each advance() locks the target, waits out the delay, captures the start values once and writes
 * eased values until progress reaches 1. Completions are collected during that pass and run after
 * it, and inactive entries are erased last. finish() jumps to the same final values without
 * touching the list, so an entry it ends stays there until the next advance().
 */
#include "platform/Transitions.h"

#include <algorithm>

namespace platform {

namespace {

constexpr double kStartTolerance = 1e-6; // frame times are sums of 1000/60

// The table fixes the order of the result, whatever order the caller set the options in. advance()
// relies on this when it pairs entry j of a fresh call with entry j of m_from.
std::vector<std::pair<Property, double>> targetsOf(const TransitionOptions& o) {
    std::vector<std::pair<Property, double>> out;
    const std::pair<Property, const std::optional<double>*> fields[] = {
        {Property::X, &o.x},           {Property::Y, &o.y},           {Property::Alpha, &o.alpha},
        {Property::Rotation, &o.rotation}, {Property::XScale, &o.xScale}, {Property::YScale, &o.yScale},
        {Property::Width, &o.width},   {Property::Height, &o.height},
    };
    for (const auto& [property, value] : fields)
        if (value->has_value()) out.emplace_back(property, **value);
    return out;
}

} // namespace

TransitionHandle Transitions::to(const DisplayObjectPtr& target, TransitionOptions options) {
    auto transition = std::make_shared<Transition>();
    transition->m_target = target;
    transition->m_startTime = m_now + std::max(0.0, options.delay);
    transition->m_options = std::move(options);
    // The caller still gets a usable handle; the inactive entry is swept by the next advance() and
    // its onComplete does not run there.
    if (!target) transition->m_active = false;
    m_transitions.push_back(transition);
    return transition;
}

void Transitions::advance(double now) {
    struct Ended {
        TransitionHandle transition;
        double endTime;
    };
    std::vector<Ended> ended;
    // Transitions started by a completion begin with the next frame.
    const std::size_t known = m_transitions.size();

    for (std::size_t i = 0; i < known; ++i) {
        Transition& t = *m_transitions[i];
        if (!t.m_active) continue;
        const auto target = t.m_target.lock();
        if (!target || target->isRemoved()) {
            t.m_active = false; // silently: nobody is left to see the completion
            continue;
        }
        if (now + kStartTolerance < t.m_startTime) continue;

        const auto targets = targetsOf(t.m_options);
        if (!t.m_started) {
            // Read only now, so a change made during the delay is where the motion starts from.
            t.m_started = true;
            t.m_from.clear();
            for (const auto& [property, to] : targets) t.m_from.emplace_back(property, target->property(property));
        }

        const double duration = t.m_options.time;
        // With a start at 1000 and a time of 500, now = 1125 gives p = 0.25. A frame just inside
        // the tolerance before the start gives a tiny negative value, which the clamp lifts to 0.
        // A time of zero or less skips the division and ends at once.
        const double p = duration <= 0 ? 1.0 : std::clamp((now - t.m_startTime) / duration, 0.0, 1.0);
        if (p >= 1.0) {
            for (const auto& [property, to] : targets) target->setProperty(property, to);
            t.m_active = false;
            t.m_ended = true;
            // Records when the transition was due to end, not the frame that noticed it, so the
            // sort below can order completions within one late frame.
            ended.push_back({m_transitions[i], t.m_startTime + std::max(0.0, duration)});
            continue;
        }
        const double k = ease(t.m_options.easing, p);
        for (std::size_t j = 0; j < targets.size(); ++j) {
            const double from = t.m_from[j].second;
            target->setProperty(targets[j].first, from + (targets[j].second - from) * k);
        }
    }

    // A late frame can end several at once: completions follow the order in which they ended.
    std::stable_sort(ended.begin(), ended.end(), [](const Ended& a, const Ended& b) { return a.endTime < b.endTime; });
    for (const auto& e : ended)
        if (e.transition->m_options.onComplete) e.transition->m_options.onComplete();

    std::erase_if(m_transitions, [](const TransitionHandle& t) { return !t->m_active; });
}

void Transitions::finish(const TransitionHandle& transition) {
    if (!transition || transition->m_ended) return;
    Transition& t = *transition;
    t.m_active = false;
    const auto target = t.m_target.lock();
    if (!target || target->isRemoved()) return;
    for (const auto& [property, to] : targetsOf(t.m_options)) target->setProperty(property, to);
    // Set before the callback, so a callback that calls finish() on the same handle returns at the
    // guard instead of recursing.
    t.m_ended = true;
    if (t.m_options.onComplete) t.m_options.onComplete();
}

std::size_t Transitions::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(m_transitions.begin(), m_transitions.end(), [](const TransitionHandle& t) { return t->m_active; }));
}

} // namespace platform
