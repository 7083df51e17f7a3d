// Playback and deletion. STAND-IN until that module is written: the calls the dispatcher
// and the library make exist and do nothing.
#pragma once

#include <string>

#include "platform/Dialogs.h"

namespace lumetta {

struct AppContext;

class Playback {
public:
    explicit Playback(AppContext& ctx) : m_ctx(ctx) {}

    void play_movie(const std::string& id) { (void)id; }
    // The answer of the delete alert; false when there is no current episode.
    bool delete_video(const platform::AlertAnswer& answer) { (void)answer; return false; }

private:
    [[maybe_unused]] AppContext& m_ctx;
};

} // namespace lumetta
