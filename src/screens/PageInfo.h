// The episode info screen. STAND-IN until the screens are written: builds an empty group and
// sets current_id, which the info screen's buttons act on.
#pragma once

#include <string>

#include "platform/Group.h"

namespace lumetta {

struct AppContext;

class PageInfo {
public:
    explicit PageInfo(AppContext& ctx) : m_ctx(ctx) {}

    // Builds the card of the episode with this id and returns its group.
    platform::GroupPtr newScreen(const std::string& id);

private:
    AppContext& m_ctx;
};

} // namespace lumetta
