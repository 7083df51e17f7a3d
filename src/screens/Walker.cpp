/*
 * Walks the home screen's figure, a body and two legs, between its place on the page and a fixed
 * far point, one way per poll. No walking flag is kept: the body's position tells poll whether to
 * set out, turn back or leave a walk alone. putHome returns the parts at once, so the next poll
 * sets out again.
 */
#include "screens/Walker.h"

#include <array>

#include "shell/AppContext.h"
#include "shell/Screen.h"

namespace lumetta {

namespace {

constexpr double kWalkMs = 4000;
constexpr int kSteps = 12; // even, so every walk begins with the leg angle 60

struct Pose {
    platform::Point body, leg1, leg2;
};

constexpr Pose kFar{{1050, 645}, {1040, 660}, {1060, 660}};

std::optional<Pose> homePose(const Page& page) {
    const auto* body = page.find("leiko");
    const auto* leg1 = page.find("leiko1noga1");
    const auto* leg2 = page.find("leiko1noga2");
    if (!body || !leg1 || !leg2) return std::nullopt;
    return Pose{{body->x, body->y}, {leg1->x, leg1->y}, {leg2->x, leg2->y}};
}

// poll relies on a finished transition leaving the body on exactly the numbers it was given; a
// body anywhere else counts as walking.
bool standsAt(const platform::DisplayObject& body, platform::Point p) { return body.x() == p.x && body.y() == p.y; }

} // namespace

void Walker::poll(const platform::GroupPtr& home) {
    auto body = Screen::getObject(home, "leiko1");
    auto leg1 = Screen::getObject(home, "leiko1noga1");
    auto leg2 = Screen::getObject(home, "leiko1noga2");
    const auto homeAt = homePose(m_ctx.elements.main_page);
    if (!body || !leg1 || !leg2 || !homeAt) return;

    const Pose* target = nullptr;
    if (standsAt(*body, homeAt->body)) target = &kFar;
    else if (standsAt(*body, kFar.body)) target = &*homeAt;
    if (!target) return; // a walk is under way

    auto& s = *m_ctx.screen;
    const Pose to = *target;
    const platform::Point homeBody = homeAt->body;
    std::weak_ptr<platform::DisplayObject> weakBody = body, weakLeg1 = leg1, weakLeg2 = leg2;
    s.transition(body, {.x = to.body.x, .y = to.body.y, .time = kWalkMs, .onComplete = [this, weakBody, weakLeg1, weakLeg2, homeBody] {
        // The first arrival, far, sets -1; the next, at home, finds -1 and sets 1; the one after
        // sets -1 again.
        auto b = weakBody.lock();
        if (!b) return;
        // Mirrored legs after arriving far, plain ones after arriving home.
        m_scale = (m_scale == -1.0 && standsAt(*b, homeBody)) ? 1.0 : -1.0;
        for (const auto& weakLeg : {weakLeg1, weakLeg2})
            if (auto leg = weakLeg.lock()) m_ctx.screen->transition(leg, {.xScale = *m_scale, .time = 300});
    }});
    s.transition(leg1, {.x = to.leg1.x, .y = to.leg1.y, .time = kWalkMs});
    s.transition(leg2, {.x = to.leg2.x, .y = to.leg2.y, .time = kWalkMs});

    const double step = kWalkMs / kSteps;
    for (int i = 0; i < kSteps; ++i) {
        // The legs swing opposite ways, 60 against -60, then -50 against 50, each turn taking 4000
        // / 12 = 333 ms. The angle advances while scheduling, so even a cancelled walk leaves it
        // at -50, ready for 60.
        m_rot = m_rot == 60.0 ? -50.0 : 60.0;
        s.transition(leg1, {.rotation = *m_rot, .time = step, .delay = i * step});
        s.transition(leg2, {.rotation = -*m_rot, .time = step, .delay = i * step});
    }
}

// Cancels no transition, so a walk still running would carry the parts off again. Leg angles and
// mirroring stay as they are.
void Walker::putHome(const platform::GroupPtr& home) {
    const auto homeAt = homePose(m_ctx.elements.main_page);
    if (!homeAt) return;
    const std::array<std::pair<const char*, platform::Point>, 3> parts{{
        {"leiko1", homeAt->body}, {"leiko1noga1", homeAt->leg1}, {"leiko1noga2", homeAt->leg2}}};
    for (const auto& [name, at] : parts)
        if (auto part = Screen::getObject(home, name)) part->setPosition(at.x, at.y);
}

} // namespace lumetta
