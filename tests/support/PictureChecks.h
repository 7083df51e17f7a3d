// Checks on a rendered screen of the app that a drawing mistake fails, whatever the art looks
// like: every picture on the screen lets what lies under it show through its transparent parts.
// The screen is rendered once as it is and once without the picture; where the picture's own
// pixels are transparent (well inside such a region, away from the filter's reach) the two
// renders must agree. A picture drawn as if opaque paints its margins over them.
//
//   EXPECT_TRUE(picturesShowThroughTheirTransparentParts(app.backend()));
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Group.h"
#include "platform/Image.h"
#include "platform/headless/HeadlessBackend.h"
#include "platform/render/SdlGraphics.h"

namespace lumetta::testing {

namespace picture_checks {

inline void visibleImages(const platform::DisplayObjectPtr& object, std::vector<platform::ImagePtr>& out) {
    if (!object || !object->isVisible() || object->isRemoved() || object->alpha() <= 0) return;
    if (auto image = std::dynamic_pointer_cast<platform::Image>(object)) out.push_back(image);
    if (auto group = std::dynamic_pointer_cast<platform::Group>(object))
        for (const auto& child : group->children()) visibleImages(child, out);
}

// Bitmap pixels whose whole neighbourhood of `reach` pixels is fully transparent, spread over
// the picture, at most `count`.
inline std::vector<std::pair<int, int>> transparentSpots(SDL_Surface* s, int reach, std::size_t count) {
    std::vector<std::pair<int, int>> spots;
    if (!s || s->format->BytesPerPixel != 4 || !s->format->Amask) return spots;
    const auto alphaAt = [&](int x, int y) {
        Uint32 value;
        std::memcpy(&value, static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4, 4);
        return value & s->format->Amask;
    };
    const int step = std::max(1, std::min(s->w, s->h) / 24);
    for (int y = reach; y < s->h - reach; y += step)
        for (int x = reach; x < s->w - reach; x += step) {
            bool clear = true;
            for (int dy = -reach; dy <= reach && clear; ++dy)
                for (int dx = -reach; dx <= reach && clear; ++dx) clear = alphaAt(x + dx, y + dy) == 0;
            if (clear) spots.emplace_back(x, y);
        }
    if (spots.size() > count) {
        std::vector<std::pair<int, int>> spread;
        for (std::size_t i = 0; i < count; ++i) spread.push_back(spots[i * spots.size() / count]);
        spots.swap(spread);
    }
    return spots;
}

} // namespace picture_checks

// `maxPictures`: the largest pictures with transparent parts are checked, each costing a render.
inline ::testing::AssertionResult picturesShowThroughTheirTransparentParts(platform::headless::HeadlessBackend& backend,
                                                                            std::size_t maxPictures = 12) {
    using namespace picture_checks;
    std::vector<platform::ImagePtr> images;
    for (const auto& child : backend.stage().root().children()) visibleImages(child, images);
    // A picture not decoded yet (far from its scroll view's window) has no pixels to check.
    std::erase_if(images, [](const platform::ImagePtr& i) { return !i->bitmap(); });
    std::sort(images.begin(), images.end(), [](const auto& a, const auto& b) {
        const auto area = [](const platform::ImagePtr& i) { return i->bitmap()->pixelWidth() * i->bitmap()->pixelHeight(); };
        return area(a) > area(b);
    });
    const auto& box = backend.letterbox();
    const std::vector<std::uint8_t> with = backend.render().pixels();
    const int width = backend.render().pixelWidth(), height = backend.render().pixelHeight();
    std::size_t checked = 0;
    for (const auto& image : images) {
        if (checked == maxPictures) break;
        auto* bitmap = dynamic_cast<const platform::render::SdlBitmap*>(image->bitmap().get());
        if (!bitmap) continue;
        SDL_Surface* surface = bitmap->surface();
        // Far enough inside a transparent region that linear filtering at any scale takes no
        // opaque neighbour in.
        const double pixelsPerTexel = box.scale * std::max(std::abs(image->xScale()), std::abs(image->yScale())) *
                                      image->width() / std::max(1, surface->w);
        const int reach = 2 + static_cast<int>(std::ceil(1.0 / std::max(0.05, pixelsPerTexel)));
        const auto spots = transparentSpots(surface, reach, 40);
        if (spots.empty()) continue;
        ++checked;
        image->setVisible(false);
        const std::vector<std::uint8_t> without = backend.render().pixels();
        image->setVisible(true);
        const platform::Bounds local = image->localBounds();
        const platform::Affine world = image->worldTransform();
        for (const auto& [u, v] : spots) {
            const platform::Point content = world.apply(
                {local.xMin + (u + 0.5) * (local.xMax - local.xMin) / surface->w,
                 local.yMin + (v + 0.5) * (local.yMax - local.yMin) / surface->h});
            const platform::Point pixel = box.toPixels(content);
            const int x = static_cast<int>(std::floor(pixel.x)), y = static_cast<int>(std::floor(pixel.y));
            if (x < 0 || y < 0 || x >= width || y >= height) continue;
            const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(with[at + k]) - int(without[at + k])) > 3)
                    return ::testing::AssertionFailure()
                           << image->path() << " paints its transparent pixel (" << u << ", " << v << ") at screen ("
                           << x << ", " << y << ")";
        }
    }
    backend.render();
    return ::testing::AssertionSuccess() << checked << " pictures checked";
}

} // namespace lumetta::testing
