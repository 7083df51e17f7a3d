// The element factory and the screen's teardown. Every timer and transition a screen starts
// goes through delay() and transition() so that empty() can cancel them all at a screen change.
#include "shell/Screen.h"

#include "shell/AppContext.h"
#include "shell/EndedHandles.h"
#include "shell/TextWrap.h"


namespace lumetta {

namespace {

// Channels are clamped, not wrapped: 300 becomes 255 and -5 becomes 0. The colour itself is
// opaque; transparency comes from the descriptor's alpha, which create sets on the object.
platform::Color toColor(const RGB& rgb) {
    const auto channel = [](int v) { return static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
    return {channel(rgb.r), channel(rgb.g), channel(rgb.b), 255};
}

} // namespace

platform::DisplayObjectPtr Screen::create(const ElementDescriptor* descriptor, std::optional<std::string> text,
                                          std::optional<double> x, std::optional<double> y) {
    if (!descriptor) {
        // A debug aid, like the "создан" line: a release build says nothing.
        if (m_ctx._DEBUG) m_ctx.log("[UI] не удалось создать объект!");
        return nullptr;
    }
    const ElementDescriptor& d = *descriptor;
    auto& display = m_ctx.platform.display;

    platform::DisplayObjectPtr object;
    switch (d.typee) {
    case ElementType::Image: {
        auto image = display.newImage(d.image);
        if (!image) {
            m_ctx.log("[UI] не удалось создать объект " + d.id + ": нет картинки " + d.image);
            return nullptr;
        }
        object = image;
        object->setAnchor(platform::Anchor::Center);
        break;
    }
    case ElementType::Rectangle: {
        auto rect = display.newRect(d.width, d.height);
        if (d.color) rect->setFill(toColor(*d.color));
        object = rect;
        object->setAnchor(platform::Anchor::Center);
        break;
    }
    case ElementType::Text: {
        // A descriptor width of zero or less means that no width is set, so the wrapping code
        // receives an empty optional rather than a zero.
        const std::optional<double> width = d.width > 0 ? std::optional<double>(d.width) : std::nullopt;
        auto block = autoWrappedText(text.value_or(""), d.font, d.size, d.color, width, d.justify);
        if (!block) {
            // An empty text makes no block; callers that need a blank label pass a single space.
            if (m_ctx._DEBUG) m_ctx.log("[UI] не удалось создать объект " + d.id + ": пустой текст");
            return nullptr;
        }
        object = block; // already anchored top-left
        break;
    }
    }

    // Comes after the switch so that a reference point in the descriptor overrides the anchor
    // chosen there: centre for images and rectangles, top-left for text.
    if (d.referencePoint) object->setAnchor(*d.referencePoint);
    object->setName(d.id);
    object->setPosition(x.value_or(d.x), y.value_or(d.y));
    object->setAlpha(d.alpha);

    if (d.action) {
        // The listener holds a plain pointer to this Screen, which must therefore outlive the
        // objects built with an action. The dispatcher is looked up at the tap, not here, so it
        // may be set after the object is built; while there is none, the listener returns false.
        object->setTouchListener([this](const platform::TouchEvent& event) {
            return m_ctx.dispatcher && m_ctx.dispatcher->onPressedButton(event);
        });
    }

    if (m_ctx._DEBUG) m_ctx.log("[UI] создан " + d.id);
    return object;
}

platform::GroupPtr Screen::autoWrappedText(const std::string& text, const std::string& font,
                                           std::optional<double> size, std::optional<RGB> color,
                                           std::optional<double> width, bool justify) {
    // The namespace is spelled out because this member hides the free function of the same name.
    // The line count goes straight into ctx.numStr, so each call overwrites the one before.
    return lumetta::autoWrappedText(m_ctx.platform.display, m_ctx.numStr, text,
                                    {.font = font, .size = size, .color = color, .width = width, .justify = justify});
}

platform::TimerHandle Screen::delay(double ms, int count, std::function<void(int)> listener) {
    auto timer = m_ctx.platform.runtime.timers().start(ms, count, std::move(listener));
    // The stash is what cancelAllTimers walks. A timer started directly on the runtime would not
    // be in it, and a screen change would leave it running.
    keepActive(m_ctx.timerStash, timer);
    return timer;
}

platform::TransitionHandle Screen::transition(const platform::DisplayObjectPtr& target,
                                              platform::TransitionOptions options) {
    auto handle = m_ctx.platform.runtime.transitions().to(target, std::move(options));
    keepActive(m_ctx.transitionStash, handle);
    return handle;
}

platform::TransitionHandle Screen::transitionToEnd(const platform::DisplayObjectPtr& target,
                                                   platform::TransitionOptions options) {
    auto handle = transition(target, std::move(options));
    // Moves that have ended are dropped whenever a new one starts, so the list does not keep
    // growing during a long stay on one screen. erase_if keeps the others in the order they began,
    // which is the order finishOwedTransitions completes them in.
    std::erase_if(m_owed, [](const platform::TransitionHandle& t) { return t->hasEnded(); });
    m_owed.push_back(handle);
    return handle;
}

void Screen::finishOwedTransitions() {
    // Taken out first: a completion may start owed moves of its own, which are not cut short.
    const std::vector<platform::TransitionHandle> owed = std::move(m_owed);
    m_owed.clear();
    for (const auto& transition : owed) platform::Transitions::finish(transition);
}

void Screen::cancelAllTimers() {
    for (auto& timer : m_ctx.timerStash)
        if (timer) timer->cancel();
    m_ctx.timerStash.clear();
}

// Leaves m_owed untouched on purpose: after a reset has cancelled everything here, that list still
// tells finishOwedTransitions which moves to complete.
void Screen::cancelAllTransitions() {
    for (auto& transition : m_ctx.transitionStash)
        if (transition) transition->cancel();
    m_ctx.transitionStash.clear();
}

// Works from the leaves up: children are removed before the group that holds them. numObj is only
// added to, so the caller resets it first; a group with two plain children adds 3.
void Screen::remove(const platform::DisplayObjectPtr& object) {
    if (!object) return;
    ++m_ctx.numObj;
    if (auto* group = dynamic_cast<platform::Group*>(object.get())) {
        const std::size_t count = group->numChildren();
        // Child 0 is taken each time because the rest move up as children leave. The count fixed
        // at the start bounds the loop even if a child stays in place, and the second test stops
        // it if the group empties sooner.
        for (std::size_t i = 0; i < count && group->numChildren() > 0; ++i) {
            platform::DisplayObjectPtr first = group->child(0); // a copy: removal detaches it
            remove(first);
        }
    }
    object->removeSelf();
}

platform::GroupPtr Screen::empty() {
    cancelAllTimers();
    m_owed.clear(); // a screen change cancels even the moves whose end was owed
    cancelAllTransitions();
    if (stopIdleAnimation) stopIdleAnimation();

    // The new root takes the old one's place in the stage, so the layers above it stay above.
    auto& stage = m_ctx.platform.runtime.stage().root();
    // The place must be read before the old root is removed, since afterwards it can't be found.
    // With no old root, or one that is not in the stage, the new group goes in at the end, above
    // everything.
    std::size_t index = stage.numChildren();
    if (m_ctx.rootGroup)
        if (auto found = stage.indexOf(*m_ctx.rootGroup)) index = *found;

    // Reset here so that the line logged below counts this teardown alone. The root itself is
    // counted, so clearing a root without children reports 1.
    m_ctx.numObj = 0;
    remove(m_ctx.rootGroup);
    m_ctx.current_id.reset();
    m_ctx.log("[UI] удалено " + std::to_string(m_ctx.numObj) + " объектов");

    auto group = m_ctx.platform.display.newGroup();
    stage.insert(index, group);
    m_ctx.rootGroup = group;
    return group;
}

// An empty group is compared by its own name, like a plain object, while a group with children is
// only searched. A group can therefore be found by name until its first child is added, and not
// after that.
platform::DisplayObjectPtr Screen::getObject(const platform::DisplayObjectPtr& container, const std::string& name) {
    if (!container || name.empty() || container->isRemoved()) return nullptr;
    if (auto* group = dynamic_cast<platform::Group*>(container.get()); group && group->numChildren() > 0) {
        for (const auto& child : group->children())
            if (auto hit = getObject(child, name)) return hit;
        return nullptr;
    }
    return container->name() == name ? container : nullptr;
}

// The result points into the caller's vector, so it must not be kept across an insertion or
// removal there. With duplicate ids the earliest record wins.
EpisodeRecord* Screen::getArrayObject(std::vector<EpisodeRecord>* list, const std::string& id) {
    if (!list || list->empty() || id.empty()) return nullptr;
    for (auto& record : *list)
        if (record.id == id) return &record;
    return nullptr;
}

} // namespace lumetta
