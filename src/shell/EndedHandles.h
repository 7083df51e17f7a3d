// Timers and transitions are kept in lists so that a screen change can cancel them all; one that
// has run its course is dropped from its list as the next one joins, so the lists (and whatever
// their callbacks hold on to) stay as small as the work still to come, however long the app runs.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace lumetta {

template <typename Handle>
void keepActive(std::vector<std::shared_ptr<Handle>>& handles, std::shared_ptr<Handle> added) {
    std::erase_if(handles, [](const std::shared_ptr<Handle>& h) { return !h || !h->isActive(); });
    handles.push_back(std::move(added));
}

} // namespace lumetta
