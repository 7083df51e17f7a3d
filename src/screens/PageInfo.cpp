// STAND-IN: the real screen replaces this file.
#include "screens/PageInfo.h"

#include "shell/AppContext.h"

namespace lumetta {

platform::GroupPtr PageInfo::newScreen(const std::string& id) {
    m_ctx.current_id = id;
    return m_ctx.platform.display.newGroup();
}

} // namespace lumetta
