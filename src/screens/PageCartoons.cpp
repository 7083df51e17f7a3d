// STAND-IN: the real screen replaces this file.
#include "screens/PageCartoons.h"

#include "shell/AppContext.h"

namespace lumetta {

platform::GroupPtr PageCartoons::newScreen() {
    m_ctx.location = "back_button-m";
    return m_ctx.platform.display.newGroup();
}

void PageCartoons::createFavourite(const platform::DisplayObjectPtr&, const std::string&, const std::string&) {}

} // namespace lumetta
