/*
 * Keeps at most one banner and one interstitial as plain records, paints them as labelled boxes,
 * and turns mouse presses and releases into closes or logged ad clicks. show() and hide() change
 * the records and mark them dirty; draw() paints them, clears the mark and starts the
 * interstitial's quiet time. Both mouse handlers find what lies under the pointer through
 * targetAt(), and m_pressed carries the target of a press over to its release.
 */
#include "platform/sdl/DesktopAds.h"

#include <algorithm>
#include <cmath>

#include "platform/AdPlacement.h"
#include "platform/sdl/OverlayPainter.h"
#include "platform/sdl/SecretMask.h"

namespace platform::sdl {

namespace {

const char* const kLabelFont = "Rotonda Bold";

const char* audienceText(AdAudience audience) {
    return audience == AdAudience::ChildDirected ? "child-directed" : "general audience";
}

// Rounds the size by itself rather than as the difference of two rounded corners, so it doesn't
// vary with the position: from 10.4 to 20.6 gives x 10 and width 10.
SDL_Rect toPixels(const render::Letterbox& box, const Bounds& b) {
    const Point topLeft = box.toPixels({b.xMin, b.yMin});
    const Point bottomRight = box.toPixels({b.xMax, b.yMax});
    return {static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)),
            static_cast<int>(std::lround(bottomRight.x - topLeft.x)), static_cast<int>(std::lround(bottomRight.y - topLeft.y))};
}

} // namespace

void DesktopAds::init(const std::string& provider, const std::string& unitId, AdAudience audience,
                      std::function<void(const AdEvent&)> listener) {
    m_listener = std::move(listener);
    m_console.print("[desktop] ads init " + provider + ", unit " + maskSecret(unitId) + ", " + audienceText(audience) +
                    " (test ads on the desktop)");
}

void DesktopAds::show(const std::string& adType, double x, double y, AdAudience audience) {
    m_console.print("[desktop] ads show " + adType + " at " + std::to_string(static_cast<int>(x)) + "," +
                    std::to_string(static_cast<int>(y)) + ", " + audienceText(audience));
    if (adType == "interstitial") {
        m_interstitial = Shown{adType, x, y, std::nullopt};
        m_banner.reset(); // the full-screen ad takes the banner's place until it is asked for again
    } else if (adType == "banner") {
        m_banner = Shown{adType, x, y, std::nullopt};
    } else {
        // An unknown type is only logged: no ad changes and the listener hears nothing.
        return;
    }
    // A press begun on the earlier ad must not count as a click on the new one.
    m_pressed = Target::None;
    m_dirty = true;
    if (!m_listener) return;
    // The posted task carries its own copy, so it needs neither this object nor m_listener when it
    // runs, and a later init() doesn't redirect it.
    auto listener = m_listener;
    m_runtime.post([listener, adType] { listener({.isError = false, .response = "desktop test " + adType + " loaded"}); });
}

void DesktopAds::hide() {
    m_console.print("[desktop] ads hide");
    m_banner.reset();
    m_interstitial.reset();
    m_pressed = Target::None;
    m_dirty = true;
}

bool DesktopAds::interstitialIsQuiet() const {
    // Fresh on the screen (or not yet on it), it lets nothing through and answers nothing: a
    // finger that was already coming down lands on no control.
    return m_interstitial && (!m_interstitial->presentedAtMs || m_nowMs() - *m_interstitial->presentedAtMs < kInterstitialQuietMs);
}

// Hit-tests in content units against the bounds that drawing also uses. The interstitial is asked
// first and hides the banner from clicks, matching the draw order. While it is quiet even its
// close control reports Interstitial, so nothing can be closed.
DesktopAds::Target DesktopAds::targetAt(int x, int y, const render::Letterbox& letterbox) const {
    const Point p = letterbox.toContent(x, y);
    const Bounds screen = letterbox.screenInContent();
    if (m_interstitial) {
        if (interstitialIsQuiet()) return Target::Interstitial;
        return interstitialCloseBounds(screen).contains(p) ? Target::Close : Target::Interstitial;
    }
    if (m_banner) {
        const auto bounds = adBounds(m_banner->adType, m_banner->x, m_banner->y, screen);
        if (bounds && bounds->contains(p)) return Target::Banner;
    }
    return Target::None;
}

bool DesktopAds::mouseDown(int x, int y, const render::Letterbox& letterbox) {
    const Target target = targetAt(x, y, letterbox);
    if (target == Target::None) return false;
    // A press in the quiet time is consumed but not remembered, so its release does nothing even
    // if the quiet time has ended by then.
    m_pressed = interstitialIsQuiet() ? Target::None : target;
    return true;
}

bool DesktopAds::mouseUp(int x, int y, const render::Letterbox& letterbox) {
    const Target target = targetAt(x, y, letterbox);
    const Target pressed = m_pressed;
    m_pressed = Target::None;
    // The release goes on to the app only if no ad is under it and no ad holds the press. One that
    // began on the banner and ended beside it is still consumed, as the app never saw its press.
    if (target == Target::None && pressed == Target::None) return false;
    if (pressed == Target::None || pressed != target) return true; // began in the quiet time, or slid off
    switch (target) {
    case Target::Close:
        m_interstitial.reset();
        m_dirty = true;
        m_console.print("[desktop] test interstitial closed");
        break;
    case Target::Interstitial: m_console.print("[desktop] test interstitial clicked (an ad click)"); break;
    case Target::Banner: m_console.print("[desktop] test banner clicked (an ad click)"); break;
    case Target::None: break;
    }
    return true;
}

void DesktopAds::drawAd(SDL_Renderer* renderer, const render::Letterbox& box, const Shown& ad, const std::string& label) {
    const auto bounds = adBounds(ad.adType, ad.x, ad.y, box.screenInContent());
    if (!bounds) return;
    const SDL_Rect rect = toPixels(box, *bounds);
    const bool full = ad.adType == "interstitial";
    // Blending is needed for the fill's alpha of 230 or 240 to let a little of the app show
    // through.
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 255, 236, 150, full ? 240 : 230);
    SDL_RenderFillRect(renderer, &rect);
    SDL_SetRenderDrawColor(renderer, 200, 60, 40, 255);
    // Three outlines, each one pixel further in, make a border three pixels thick that stays
    // inside the ad.
    for (int i = 0; i < 3; ++i) {
        const SDL_Rect frame{rect.x + i, rect.y + i, rect.w - 2 * i, rect.h - 2 * i};
        SDL_RenderDrawRect(renderer, &frame);
    }
    // The label scales with the letterbox but stays at 8 or more: at a scale of 0.3 the banner's
    // 20 would become 6, so 8 is used.
    const int size = std::max(8, static_cast<int>(std::lround((full ? 40 : 20) * box.scale)));
    const TextImage text = renderText(renderer, m_graphics.font(kLabelFont, size), label, {120, 30, 20, 255}, rect.w - 8);
    drawText(renderer, text, rect.x + (rect.w - text.width) / 2, rect.y + (rect.h - text.height) / 2, &rect);
}

void DesktopAds::drawClose(SDL_Renderer* renderer, const render::Letterbox& box) {
    const SDL_Rect rect = toPixels(box, interstitialCloseBounds(box.screenInContent()));
    fillRoundedRect(renderer, rect, rect.w / 2, {120, 30, 20, 255});
    SDL_SetRenderDrawColor(renderer, 255, 255, 255, 255);
    // The cross keeps three tenths of the width clear on each side: at 40 pixels wide it runs from
    // 12 to 28. Each stroke is drawn three times, shifted by a pixel, for thickness.
    const int inset = rect.w * 3 / 10;
    for (int t = -1; t <= 1; ++t) {
        SDL_RenderDrawLine(renderer, rect.x + inset + t, rect.y + inset, rect.x + rect.w - inset + t, rect.y + rect.h - inset);
        SDL_RenderDrawLine(renderer, rect.x + rect.w - inset + t, rect.y + inset, rect.x + inset + t, rect.y + rect.h - inset);
    }
}

void DesktopAds::draw(SDL_Renderer* renderer, const render::Letterbox& letterbox) {
    // The banner goes first so that the interstitial covers it when both are up.
    if (m_banner) drawAd(renderer, letterbox, *m_banner, "TEST AD · banner");
    if (m_interstitial) {
        drawAd(renderer, letterbox, *m_interstitial, "TEST AD · interstitial");
        drawClose(renderer, letterbox);
        // Stamped once, at the first draw and not in show(), so a slow frame in between uses up
        // none of the quiet time: asked for at 1000 ms and drawn at 1800, it counts from 1800.
        // Later draws leave the stamp alone, or the quiet time would never end.
        if (!m_interstitial->presentedAtMs) m_interstitial->presentedAtMs = m_nowMs();
    }
    m_dirty = false;
}

} // namespace platform::sdl
