// The full-screen film player on the desktop: libmpv in a window of its own, full screen on
// the app's display, with mpv's on-screen controls. When the film ends or the user closes the
// player, onEnd is posted to the runtime. If mpv cannot start, that is said once and onEnd is
// posted at once, so the app goes on as after a film.
//
//   video.play(documents + "/7.ru.mp4", [&] { music.resume(); });
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Console.h"
#include "platform/Runtime.h"
#include "platform/Video.h"

struct mpv_handle;

namespace platform::sdl {

class MpvVideo : public Video {
public:
    // mpv options set after the player's own, e.g. {{"vo", "null"}, {"ao", "null"}} where there
    // is no screen or sound card (tests, CI).
    using OptionOverrides = std::vector<std::pair<std::string, std::string>>;

    // displayIndex: which screen "full screen" means (the app window's).
    MpvVideo(Runtime& runtime, Console& console, std::function<int()> displayIndex, OptionOverrides overrides = {});
    ~MpvVideo() override; // closes a film still playing, without onEnd

    void play(const std::string& fullPath, std::function<void()> onEnd) override;
    bool isPlaying() const override { return m_playing.load(); }
    // Closes the film as the user would; its onEnd follows on the event thread.
    void close();

private:
    void finishWatcher();

    Runtime& m_runtime;
    Console& m_console;
    std::function<int()> m_displayIndex;
    OptionOverrides m_overrides;
    mpv_handle* m_mpv = nullptr;
    std::thread m_watcher;
    std::atomic<bool> m_playing{false};
    std::shared_ptr<std::atomic<bool>> m_deliver; // false once onEnd must no longer run
};

} // namespace platform::sdl
