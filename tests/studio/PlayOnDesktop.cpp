// Plays one film through the desktop's real player (libmpv, full screen on $DISPLAY, no sound
// card needed) to its end, as the app's "watch" does, and says so:
//
//   DISPLAY=:34 studio_play_on_desktop data/ep.ru.mp4      # "played to its end", exit 0
//
// Exit 1 when the player could not start or the film did not end within a minute.
#include <chrono>
#include <iostream>
#include <thread>

#include "platform/Console.h"
#include "platform/Runtime.h"
#include "platform/sdl/MpvVideo.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: studio_play_on_desktop FILM\n";
        return 2;
    }
    platform::Runtime runtime({1280, 800});
    platform::Console console;
    platform::sdl::MpvVideo video(runtime, console, [] { return 0; }, {{"ao", "null"}});
    bool ended = false;
    video.play(argv[1], [&] { ended = true; });
    for (const auto& line : console.lines())
        std::cout << line << std::endl;
    // The film runs in real time; the app's thread is pumped as the desktop's loop would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        runtime.frame(runtime.now() + platform::kFrameMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto& lines = console.lines();
    for (const auto& line : lines)
        if (line.find("could not") != std::string::npos || line.find("refused") != std::string::npos)
            return 1;
    if (!ended)
        return 1;
    std::cout << "played to its end" << std::endl;
    return 0;
}
