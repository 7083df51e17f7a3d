// The ad library on the desktop: no ad network here, so each ad asked for is a clearly labelled
// test ad of the real one's size at its place, drawn over the app, so the layout around it can
// be seen. A banner stays until an interstitial replaces it; the interstitial covers the window
// until it is clicked. Every request is also written to the console, and the listener hears a
// "loaded" event for it, as from a network that always fills.
//
//   DesktopAds ads(runtime, console, graphics);
//   ads.show("banner", 0, 0, AdAudience::ChildDirected);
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

// Where a test ad of the type stands, in content units: a banner has the network's standard
// size (728 × 90 where the content is a tablet's width, 320 × 50 on a phone's) with its top-left
// corner at (x, y); an interstitial covers the whole screen. None for an unknown type.
std::optional<Bounds> testAdBounds(const std::string& adType, double x, double y, Size content, Bounds screen);

class DesktopAds : public Ads {
public:
    DesktopAds(Runtime& runtime, Console& console, render::SdlGraphics& graphics)
        : m_runtime(runtime), m_console(console), m_graphics(graphics) {}

    void init(const std::string& provider, const std::string& unitId, AdAudience audience,
              std::function<void(const AdEvent&)> listener) override;
    void show(const std::string& adType, double x, double y, AdAudience audience) override;
    void hide() override;

    // Window input in renderer pixels: a click on an open interstitial closes it. True when taken.
    bool mouseDown(int x, int y);
    bool mouseUp(int x, int y);
    bool needsRedraw() const { return m_dirty; }
    // A test ad is on the window (drawn over the app's frame each present).
    bool hasOverlay() const { return m_banner.has_value() || m_interstitial.has_value(); }
    void draw(SDL_Renderer* renderer, const render::Letterbox& letterbox);

private:
    struct Shown {
        std::string adType;
        double x = 0, y = 0;
    };
    void drawAd(SDL_Renderer* renderer, const render::Letterbox& letterbox, const Shown& ad, const std::string& label);

    Runtime& m_runtime;
    Console& m_console;
    render::SdlGraphics& m_graphics;
    std::function<void(const AdEvent&)> m_listener;
    std::optional<Shown> m_banner;
    std::optional<Shown> m_interstitial;
    bool m_pressed = false;
    bool m_dirty = true;
};

} // namespace platform::sdl
