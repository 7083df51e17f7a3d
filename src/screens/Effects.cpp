#include "screens/Effects.h"

#include "platform/Image.h"
#include "screens/PageMain.h"
#include "screens/ScreensContext.h"
#include "shell/Screen.h"

namespace lumetta {

namespace {

constexpr double kDim = 0.01; // dark, yet still taking taps

} // namespace

void Effects::lightLamp(const platform::DisplayObjectPtr& lamp) {
    if (!lamp) return;
    struct Blink {
        double start, fade;
    };
    // Each blink is shorter than the one before: lit from its start, dimming from start + 1000.
    constexpr Blink kBlinks[] = {{0, 1000}, {2000, 900}, {4000, 800}};
    auto& s = *m_ctx.screen;
    for (const auto& b : kBlinks) {
        s.transition(lamp, {.alpha = 1.0, .time = b.fade, .delay = b.start});
        s.transition(lamp, {.alpha = kDim, .time = b.fade, .delay = b.start + 1000});
    }
}

void Effects::lightTablo(const platform::DisplayObjectPtr& lamp) {
    if (!lamp) return;
    auto& s = *m_ctx.screen;
    s.transition(lamp, {.alpha = 1.0, .time = 1});
    s.transition(lamp, {.alpha = kDim, .time = 1, .delay = 4000});
}

platform::Size Effects::restingSize(const platform::DisplayObjectPtr& object) {
    if (auto* image = dynamic_cast<platform::Image*>(object.get()))
        return {static_cast<double>(image->pixelWidth()), static_cast<double>(image->pixelHeight())};
    for (auto it = m_rest.begin(); it != m_rest.end();) // forget monitors of screens long gone
        it = it->second.first.expired() ? m_rest.erase(it) : std::next(it);
    auto [it, inserted] = m_rest.try_emplace(object.get(), object, platform::Size{object->width(), object->height()});
    return it->second.second;
}

void Effects::onScreen(const std::string& name) {
    auto monitor = Screen::getObject(m_ctx.platform.runtime.stage().rootPtr(), name);
    if (!monitor) return;
    const platform::Size rest = restingSize(monitor);
    auto& s = *m_ctx.screen;
    s.transition(monitor, {.alpha = 1.0, .time = 50});
    s.transition(monitor, {.height = 5.0, .time = 250, .delay = 3000});
    s.transition(monitor, {.width = 5.0, .time = 250, .delay = 3400});
    s.transition(monitor, {.alpha = kDim, .time = 250, .delay = 3650});
    s.transition(monitor, {.width = rest.width, .height = rest.height, .time = 1, .delay = 4250});
}

void Effects::rotate_pointers() {
    auto pointer1 = Screen::getObject(m_ctx.rootGroup, "pointer1");
    auto pointer2 = Screen::getObject(m_ctx.rootGroup, "pointer2");
    if (!pointer1 || !pointer2) return;
    auto& s = *m_ctx.screen;
    // Absolute angles; the info screen builds pointer2 at -60 and pointer1 at 0, so the swing
    // ends where it began.
    s.transition(pointer2, {.rotation = 40.0, .time = 3000});
    s.transition(pointer2, {.rotation = -80.0, .time = 3000, .delay = 3000});
    s.transition(pointer2, {.rotation = -60.0, .time = 500, .delay = 6000});
    s.transition(pointer1, {.rotation = 40.0, .time = 1000});
    s.transition(pointer1, {.rotation = -80.0, .time = 3000, .delay = 1000});
    s.transition(pointer1, {.rotation = 0.0, .time = 1500, .delay = 4000});
}

void Effects::rotate_kettlebot() {
    if (!m_ctx.pageMain || !Screen::getObject(m_ctx.pageMain->group(), "kettlebot")) return;
    // Fifteen jolts, 60 ms apart. The character is looked up at each jolt, so a shake that
    // outlives the home screen does nothing.
    m_ctx.screen->delay(60, 15, [this](int) {
        if (!m_ctx.pageMain) return;
        auto kettlebot = Screen::getObject(m_ctx.pageMain->group(), "kettlebot");
        if (!kettlebot) return;
        m_shakeAngle = -m_shakeAngle.value_or(5);
        auto& s = *m_ctx.screen;
        s.transition(kettlebot, {.rotation = *m_shakeAngle, .time = 20});
        s.transition(kettlebot, {.rotation = 0.0, .time = 20, .delay = 40});
    });
}

} // namespace lumetta
