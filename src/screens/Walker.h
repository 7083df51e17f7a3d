// The tablet's walker on the home screen: a body on two legs that walks between its home at
// the layout positions and a far spot by the bottle, resting at most one poll at either end.
// Its leg angle and mirror outlive the screen, so a rebuilt screen carries on the stride.
//
//   walker.poll(homeGroup);      // every 500 ms: sets off when standing exactly at either end
//   walker.putHome(homeGroup);   // the reset at tick 1201
#pragma once

#include <optional>

#include "platform/Group.h"

namespace lumetta {

struct AppContext;

class Walker {
public:
    explicit Walker(AppContext& ctx) : m_ctx(ctx) {}

    void poll(const platform::GroupPtr& home);
    void putHome(const platform::GroupPtr& home);

    std::optional<double> rot() const { return m_rot; }
    std::optional<double> scale() const { return m_scale; }

private:
    AppContext& m_ctx;
    std::optional<double> m_rot;   // the last leg angle: 60 or -50
    std::optional<double> m_scale; // the legs' mirror: -1 after arriving far, 1 after arriving home
};

} // namespace lumetta
