// STAND-IN: the real screen replaces this file.
#include "screens/PageMoreGames.h"

#include "shell/AppContext.h"

namespace lumetta {

platform::GroupPtr PageMoreGames::newScreen() {
    m_ctx.location = "back_button-m";
    return m_ctx.platform.display.newGroup();
}

} // namespace lumetta
