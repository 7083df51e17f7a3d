// The More games screen. STAND-IN until the screens are written: builds an empty group and
// sets only the navigation marker that the keys rely on.
#pragma once

#include <string>

#include "platform/DisplayObject.h"
#include "platform/Group.h"

namespace lumetta {

struct AppContext;

class PageMoreGames {
public:
    explicit PageMoreGames(AppContext& ctx) : m_ctx(ctx) {}

    // Builds the screen and returns its group; the caller inserts it into rootGroup.
    platform::GroupPtr newScreen();

private:
    AppContext& m_ctx;
};

} // namespace lumetta
