#include "platform/sdl/MpvVideo.h"

#include <clocale>
#include <string>

#include "platform/sdl/MpvLibrary.h"

namespace platform::sdl {

MpvVideo::MpvVideo(Runtime& runtime, Console& console, std::function<int()> displayIndex, OptionOverrides overrides)
    : m_runtime(runtime), m_console(console), m_displayIndex(std::move(displayIndex)), m_overrides(std::move(overrides)) {}

MpvVideo::~MpvVideo() {
    if (m_deliver) m_deliver->store(false);
    finishWatcher();
}

void MpvVideo::finishWatcher() {
    const MpvLibrary* lib = m_mpv ? MpvLibrary::get(m_console) : nullptr;
    if (lib) lib->command_string(m_mpv, "quit");
    if (m_watcher.joinable()) m_watcher.join();
    if (lib) {
        lib->terminate_destroy(m_mpv);
        m_mpv = nullptr;
    }
    m_playing = false;
}

void MpvVideo::close() {
    const MpvLibrary* lib = m_mpv && m_playing ? MpvLibrary::get(m_console) : nullptr;
    if (lib) lib->command_string(m_mpv, "quit"); // the watcher sees the shutdown and posts onEnd
}

void MpvVideo::play(const std::string& fullPath, std::function<void()> onEnd) {
    // One player at a time: the film before ends as if closed, and its onEnd runs.
    finishWatcher();
    auto deliver = std::make_shared<std::atomic<bool>>(true);
    m_deliver = deliver;
    auto postEnd = [this, deliver, onEnd] {
        m_runtime.post([this, deliver, onEnd] {
            if (!deliver->load()) return; // the player is gone
            // The ended player's window and handle go away now, unless a newer film replaced it.
            if (m_deliver == deliver) finishWatcher();
            if (onEnd) onEnd();
        });
    };

    const MpvLibrary* lib = MpvLibrary::get(m_console);
    if (!lib) {
        postEnd();
        return;
    }
    // mpv parses numbers with the C locale and refuses to start under another.
    std::setlocale(LC_NUMERIC, "C");
    mpv_handle* mpv = lib->create();
    if (!mpv) {
        m_console.print("[desktop] the video player (mpv) could not be created; skipping " + fullPath);
        postEnd();
        return;
    }
    const std::string screen = std::to_string(m_displayIndex ? m_displayIndex() : 0);
    // Only the GPU output: with libmpv 0.35's plain X11 output the second film of a process loses
    // its X connection, and Xlib then ends the whole app. "gpu-sw" lets that output run on a
    // software GL driver (Mesa's llvmpipe on a machine without a GPU, or under Xvfb), which mpv
    // otherwise refuses, leaving a black window; a real GPU is still preferred where there is one.
    const std::pair<const char*, const char*> options[] = {
        {"vo", "gpu"}, {"gpu-sw", "yes"}, {"force-window", "yes"}, {"osc", "yes"}, {"keep-open", "no"}, {"idle", "no"},
        {"fullscreen", "yes"}, {"screen", screen.c_str()}, {"fs-screen", screen.c_str()},
        {"input-default-bindings", "yes"}, {"input-vo-keyboard", "yes"}, {"title", "Lumetta"},
    };
    for (const auto& [name, value] : options) lib->set_option_string(mpv, name, value);
    for (const auto& [name, value] : m_overrides) lib->set_option_string(mpv, name.c_str(), value.c_str());
    if (lib->initialize(mpv) < 0) {
        m_console.print("[desktop] the video player (mpv) could not start; skipping " + fullPath);
        lib->terminate_destroy(mpv);
        postEnd();
        return;
    }
    // Escape leaves the film as the phone's back key leaves the player (mpv's own binding would
    // only leave full screen); "q" and the window's close button still quit as well.
    lib->command_string(mpv, "keybind ESC quit");
    const char* command[] = {"loadfile", fullPath.c_str(), nullptr};
    if (lib->command(mpv, command) < 0) {
        m_console.print("[desktop] the video player (mpv) refused " + fullPath);
        lib->terminate_destroy(mpv);
        postEnd();
        return;
    }
    m_mpv = mpv;
    m_playing = true;
    m_console.print("[desktop] playing " + fullPath + " in mpv");
    m_watcher = std::thread([this, lib, mpv, postEnd] {
        for (;;) {
            mpv_event* event = lib->wait_event(mpv, -1);
            if (event->event_id == MPV_EVENT_END_FILE || event->event_id == MPV_EVENT_SHUTDOWN) break;
        }
        m_playing = false;
        postEnd();
    });
}

} // namespace platform::sdl
