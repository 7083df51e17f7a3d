// The desktop backend: one SDL window showing the app letterboxed, the frame loop on real time,
// mouse and keyboard standing in for the touch screen and the phone's keys, and every platform
// service in its desktop form (dialogs drawn in the window, SDL_mixer, mpv, libcurl, xdg-open).
//
//   auto backend = platform::sdl::SdlBackend::create({.documentsDir = data, .resourcesDir = res});
//   if (!backend) return runHeadlessTour();            // no display here
//   App app(backend->platform());
//   return backend->run([&] { app.start(); });
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"
#include "platform/net/CurlHttp.h"
#include "platform/sdl/WindowFit.h"

namespace platform::sdl {

struct SdlBackendOptions {
    PixelSize screen{1280, 800};      // the simulated screen in pixels, landscape: long x short side
    Size contentSize{1280, 800};      // the layout's content area, landscape
    std::string documentsDir;
    std::string temporaryDir;         // empty: a private folder under $XDG_RUNTIME_DIR or /tmp
    std::string resourcesDir;
    bool isSimulator = true;
    std::string title = "Lumetta";
    std::string model = "Desktop";
    std::string appVersion = "1";
    // A Graph service for Facebook (the networks' stand-in); empty: Facebook only logs.
    std::string facebookGraphBase;
    // Where desktop push messages are fetched from (the networks' stand-in); empty: none arrive.
    std::string pushRelay;
    net::CurlHttpOptions http;        // bounds and trust of the HTTP client
};

class SdlBackend {
public:
    // Null, after saying why on stderr, when no window can be opened (no display): the caller
    // can then fall back to the headless backend.
    static std::unique_ptr<SdlBackend> create(const SdlBackendOptions& options);
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    Platform& platform();
    Runtime& runtime();
    Console& console();

    // Calls onStarted (where the app gets its start event), runs and presents the first frame,
    // then starts the services that frame did not need (sounds, the HTTP client) and loops until
    // System::exit() or the window is closed; the app then receives ApplicationExit. Returns the
    // process's exit code, 0.
    int run(std::function<void()> onStarted);
    // Ends the loop after the current frame (what System::exit() does).
    void requestExit();

private:
    struct Impl;
    explicit SdlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform::sdl
