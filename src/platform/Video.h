// A full-screen video player with its controls; onEnd runs on the event thread when the
// film ends or the user closes the player.
#pragma once

#include <functional>
#include <string>

namespace platform {

class Video {
public:
    virtual ~Video() = default;
    virtual void play(const std::string& fullPath, std::function<void()> onEnd) = 0;
    virtual bool isPlaying() const = 0;
};

} // namespace platform
