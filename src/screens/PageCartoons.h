// The My cartoons screen. STAND-IN until the screens are written: builds an empty group and
// sets only the navigation marker that the keys rely on.
#pragma once

#include <string>

#include "platform/DisplayObject.h"
#include "platform/Group.h"

namespace lumetta {

struct AppContext;

class PageCartoons {
public:
    explicit PageCartoons(AppContext& ctx) : m_ctx(ctx) {}

    // Builds the screen and returns its group; the caller inserts it into rootGroup.
    platform::GroupPtr newScreen();

    // The favourite button: asks, flips is_favourite, swaps the button, saves. Stand-in: nothing.
    void createFavourite(const platform::DisplayObjectPtr& button, const std::string& state, const std::string& id);

private:
    AppContext& m_ctx;
};

} // namespace lumetta
