#include "platform/sdl/DesktopAds.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl/OverlayPainter.h"
#include "platform/sdl/SecretMask.h"

namespace platform::sdl {

namespace {

const char* const kLabelFont = "Rotonda Bold";

const char* audienceText(AdAudience audience) {
    return audience == AdAudience::ChildDirected ? "child-directed" : "general audience";
}

SDL_Rect toPixels(const render::Letterbox& box, const Bounds& b) {
    const Point topLeft = box.toPixels({b.xMin, b.yMin});
    const Point bottomRight = box.toPixels({b.xMax, b.yMax});
    return {static_cast<int>(std::lround(topLeft.x)), static_cast<int>(std::lround(topLeft.y)),
            static_cast<int>(std::lround(bottomRight.x - topLeft.x)), static_cast<int>(std::lround(bottomRight.y - topLeft.y))};
}

} // namespace

std::optional<Bounds> testAdBounds(const std::string& adType, double x, double y, Size content, Bounds screen) {
    if (adType == "interstitial") return screen;
    if (adType != "banner") return std::nullopt;
    const bool tablet = content.width >= 1024;
    const double w = tablet ? 728 : 320;
    const double h = tablet ? 90 : 50;
    return Bounds{x, y, x + w, y + h};
}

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
        m_interstitial = Shown{adType, x, y};
        m_banner.reset(); // the full-screen ad takes the banner's place until it is asked for again
    } else if (adType == "banner") {
        m_banner = Shown{adType, x, y};
    } else {
        return;
    }
    m_dirty = true;
    if (!m_listener) return;
    auto listener = m_listener;
    m_runtime.post([listener, adType] { listener({.isError = false, .response = "desktop test " + adType + " loaded"}); });
}

void DesktopAds::hide() {
    m_console.print("[desktop] ads hide");
    m_banner.reset();
    m_interstitial.reset();
    m_dirty = true;
}

bool DesktopAds::mouseDown(int, int) {
    if (!m_interstitial) return false;
    m_pressed = true;
    return true;
}

bool DesktopAds::mouseUp(int, int) {
    if (!m_pressed) return false;
    m_pressed = false;
    m_interstitial.reset();
    m_dirty = true;
    m_console.print("[desktop] test interstitial closed");
    return true;
}

void DesktopAds::drawAd(SDL_Renderer* renderer, const render::Letterbox& box, const Shown& ad, const std::string& label) {
    const Size content{(box.pixelWidth - 2 * box.offsetX) / box.scale, (box.pixelHeight - 2 * box.offsetY) / box.scale};
    const auto bounds = testAdBounds(ad.adType, ad.x, ad.y, content, box.screenInContent());
    if (!bounds) return;
    const SDL_Rect rect = toPixels(box, *bounds);
    const bool full = ad.adType == "interstitial";
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer, 255, 236, 150, full ? 240 : 230);
    SDL_RenderFillRect(renderer, &rect);
    SDL_SetRenderDrawColor(renderer, 200, 60, 40, 255);
    for (int i = 0; i < 3; ++i) {
        const SDL_Rect frame{rect.x + i, rect.y + i, rect.w - 2 * i, rect.h - 2 * i};
        SDL_RenderDrawRect(renderer, &frame);
    }
    const int size = std::max(8, static_cast<int>(std::lround((full ? 40 : 22) * box.scale)));
    const TextImage text = renderText(renderer, m_graphics.font(kLabelFont, size), label, {120, 30, 20, 255}, rect.w - 8);
    drawText(renderer, text, rect.x + (rect.w - text.width) / 2, rect.y + (rect.h - text.height) / 2, &rect);
}

void DesktopAds::draw(SDL_Renderer* renderer, const render::Letterbox& letterbox) {
    if (m_banner) drawAd(renderer, letterbox, *m_banner, "TEST AD · banner");
    if (m_interstitial) drawAd(renderer, letterbox, *m_interstitial, "TEST AD · interstitial\nclick to close");
    m_dirty = false;
}

} // namespace platform::sdl
