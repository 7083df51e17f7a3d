// The ad library on the desktop: no ad network here, so each ad asked for is a clearly labelled
// test ad of the real one's size at its place (platform/AdPlacement.h), drawn over the app, so
// the layout around it can be seen and tried. As on a device, an ad takes the clicks that land
// on it: a click on the banner is an ad click, not a touch of the app below. A banner stays
// until an interstitial replaces it; the interstitial covers the window, takes no click in the
// first half second after it is first on the screen (timed by the real clock, since the frame
// that builds the next screen may itself take a while), and then closes by its close control
// (a click elsewhere on it is an ad click). Every request is also written to the console, and the listener hears a "loaded"
// event for it, as from a network that always fills.
//
//   DesktopAds ads(runtime, console, graphics, [] { return realMs(); });
//   ads.show("banner", 960, 750, AdAudience::ChildDirected);
//   ads.draw(renderer, letterbox);            // each frame, after the app's tree
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <SDL.h>

#include "platform/Console.h"
#include "platform/Runtime.h"
#include "platform/Services.h"
#include "platform/render/Letterbox.h"
#include "platform/render/SdlGraphics.h"

namespace platform::sdl {

class DesktopAds : public Ads {
public:
    // nowMs: real milliseconds, read when an ad is first presented and when a click arrives.
    DesktopAds(Runtime& runtime, Console& console, render::SdlGraphics& graphics, std::function<double()> nowMs)
        : m_runtime(runtime), m_console(console), m_graphics(graphics), m_nowMs(std::move(nowMs)) {}

    void init(const std::string& provider, const std::string& unitId, AdAudience audience,
              std::function<void(const AdEvent&)> listener) override;
    void show(const std::string& adType, double x, double y, AdAudience audience) override;
    void hide() override;

    // Window input in renderer pixels: true when an ad took the click (it then never reaches
    // the app).
    bool mouseDown(int x, int y, const render::Letterbox& letterbox);
    bool mouseUp(int x, int y, const render::Letterbox& letterbox);
    bool needsRedraw() const { return m_dirty; }
    // A test ad is on the window (drawn over the app's frame each present).
    bool hasOverlay() const { return m_banner.has_value() || m_interstitial.has_value(); }
    void draw(SDL_Renderer* renderer, const render::Letterbox& letterbox);

private:
    struct Shown {
        std::string adType;
        double x = 0, y = 0;
        std::optional<double> presentedAtMs; // none until first drawn
    };
    enum class Target { None, Banner, Interstitial, Close };
    Target targetAt(int x, int y, const render::Letterbox& letterbox) const;
    bool interstitialIsQuiet() const;
    void drawAd(SDL_Renderer* renderer, const render::Letterbox& letterbox, const Shown& ad, const std::string& label);
    void drawClose(SDL_Renderer* renderer, const render::Letterbox& letterbox);

    Runtime& m_runtime;
    Console& m_console;
    render::SdlGraphics& m_graphics;
    std::function<double()> m_nowMs;
    std::function<void(const AdEvent&)> m_listener;
    std::optional<Shown> m_banner;
    std::optional<Shown> m_interstitial;
    Target m_pressed = Target::None;
    bool m_dirty = true;
};

} // namespace platform::sdl
