// A video player that a test ends: end() closes it and posts onEnd to the runtime, so the app
// hears of it in the next frame, as from the real player.
//
//   video.currentFile();   // ".../ep1.ru.mp4"
//   video.end();  backend.frame();
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Runtime.h"
#include "platform/Video.h"

namespace platform::headless {

class FakeVideo : public Video {
public:
    explicit FakeVideo(Runtime& runtime) : m_runtime(runtime) {}

    void play(const std::string& fullPath, std::function<void()> onEnd) override {
        m_played.push_back(fullPath);
        m_current = fullPath;
        m_onEnd = std::move(onEnd);
        m_playing = true;
    }
    bool isPlaying() const override { return m_playing; }

    // The film ends (or the user closes the player); false when nothing plays.
    bool end() {
        if (!m_playing) return false;
        m_playing = false;
        if (auto onEnd = std::move(m_onEnd)) m_runtime.post(std::move(onEnd));
        return true;
    }
    const std::string& currentFile() const { return m_current; } // the last file played
    const std::vector<std::string>& played() const { return m_played; }

private:
    Runtime& m_runtime;
    std::string m_current;
    std::vector<std::string> m_played;
    std::function<void()> m_onEnd;
    bool m_playing = false;
};

} // namespace platform::headless
