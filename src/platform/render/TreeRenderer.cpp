#include "platform/render/TreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>

#include "platform/Image.h"
#include "platform/Rect.h"
#include "platform/ScrollView.h"
#include "platform/Text.h"

namespace platform::render {

namespace {

// A pixel-space clip; `active` false means the whole target.
struct Clip {
    bool active = false;
    SDL_Rect rect{0, 0, 0, 0};
};

std::uint8_t toByte(double unit) {
    return static_cast<std::uint8_t>(std::clamp(std::lround(unit * 255.0), 0L, 255L));
}

struct TextKey {
    std::string text;
    std::string font;
    int pixelSize = 0;
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const TextKey&) const = default;
};

} // namespace

struct TreeRenderer::Impl {
    struct ImageEntry {
        std::weak_ptr<Bitmap> bitmap;
        SDL_Texture* texture = nullptr;
    };
    struct TextEntry {
        std::weak_ptr<const DisplayObject> owner;
        TextKey key;
        SDL_Texture* texture = nullptr;
    };

    SdlGraphics& graphics;
    SDL_Renderer* renderer;
    std::map<const Bitmap*, ImageEntry> images;
    std::map<const DisplayObject*, TextEntry> texts;
    Affine toPixels;
    double pixelScale = 1;

    Impl(SdlGraphics& g, SDL_Renderer* r) : graphics(g), renderer(r) {}
    ~Impl() {
        for (auto& [key, e] : images) SDL_DestroyTexture(e.texture);
        for (auto& [key, e] : texts) SDL_DestroyTexture(e.texture);
    }

    SDL_Texture* imageTexture(const Image& image) {
        const BitmapPtr& bitmap = image.bitmap();
        auto* sdlBitmap = dynamic_cast<const SdlBitmap*>(bitmap.get());
        if (!sdlBitmap) return nullptr;
        auto it = images.find(bitmap.get());
        // A freed bitmap's address can be reused by a new one: trust the entry only while its owner lives.
        if (it != images.end() && it->second.bitmap.lock() == bitmap) return it->second.texture;
        if (it != images.end()) {
            SDL_DestroyTexture(it->second.texture);
            images.erase(it);
        }
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, sdlBitmap->surface());
        if (!texture) return nullptr;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        images.emplace(bitmap.get(), ImageEntry{bitmap, texture});
        return texture;
    }

    SDL_Texture* textTexture(const Text& text) {
        if (text.text().empty()) return nullptr;
        // Rendered at the screen's scale, so letters stay sharp on a large window.
        TextKey key{text.text(), text.font(), std::max(1, static_cast<int>(std::lround(text.size() * pixelScale))),
                    text.color().r, text.color().g, text.color().b};
        auto it = texts.find(&text);
        if (it != texts.end()) {
            const bool sameOwner = it->second.owner.lock().get() == &text;
            if (sameOwner && it->second.key == key) return it->second.texture;
            SDL_DestroyTexture(it->second.texture);
            texts.erase(it);
        }
        TTF_Font* font = graphics.font(key.font, key.pixelSize);
        if (!font) return nullptr;
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, key.text.c_str(), SDL_Color{key.r, key.g, key.b, 255});
        if (!surface) return nullptr;
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        if (!texture) return nullptr;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        texts.emplace(&text, TextEntry{text.weak_from_this(), std::move(key), texture});
        return texture;
    }

    // One quad: the object's local box under its pixel transform, textured or flat.
    void drawQuad(const Affine& m, const Bounds& box, SDL_Texture* texture, SDL_Color color) {
        const Point corners[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
        const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i) {
            const Point p = m.apply(corners[i]);
            v[i].position = {static_cast<float>(p.x), static_cast<float>(p.y)};
            v[i].color = color;
            v[i].tex_coord = uv[i];
        }
        static const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(renderer, texture, v, 4, indices, 6);
    }

    void applyClip(const Clip& clip) {
        SDL_RenderSetClipRect(renderer, clip.active ? &clip.rect : nullptr);
    }

    Clip clipTo(const Clip& outer, const Affine& m, const Bounds& box) {
        double xMin = 1e300, yMin = 1e300, xMax = -1e300, yMax = -1e300;
        for (Point c : {Point{box.xMin, box.yMin}, Point{box.xMax, box.yMin}, Point{box.xMax, box.yMax},
                        Point{box.xMin, box.yMax}}) {
            const Point p = m.apply(c);
            xMin = std::min(xMin, p.x);
            yMin = std::min(yMin, p.y);
            xMax = std::max(xMax, p.x);
            yMax = std::max(yMax, p.y);
        }
        SDL_Rect r{static_cast<int>(std::lround(xMin)), static_cast<int>(std::lround(yMin)), 0, 0};
        r.w = std::max(0, static_cast<int>(std::lround(xMax)) - r.x);
        r.h = std::max(0, static_cast<int>(std::lround(yMax)) - r.y);
        Clip result{true, r};
        if (outer.active && !SDL_IntersectRect(&outer.rect, &r, &result.rect)) result.rect = {0, 0, 0, 0};
        return result;
    }

    void drawChildren(const Group& group, const Affine& m, double alpha, const Clip& clip) {
        for (const auto& child : group.children())
            if (child) drawObject(*child, m, alpha, clip);
    }

    void drawObject(const DisplayObject& object, const Affine& parent, double parentAlpha, const Clip& clip) {
        if (!object.isVisible() || object.isRemoved()) return;
        const double alpha = parentAlpha * object.alpha();
        if (alpha <= 0) return;
        const Affine m = parent * object.localTransform();

        switch (object.kind()) {
        case ObjectKind::Group:
            drawChildren(static_cast<const Group&>(object), m, alpha, clip);
            break;
        case ObjectKind::ScrollView: {
            const auto& view = static_cast<const ScrollView&>(object);
            // The mask picture of a view is its rectangle in this app, so clipping to the box is enough.
            const Clip inner = clipTo(clip, m, view.localBounds());
            if (inner.rect.w == 0 || inner.rect.h == 0) break;
            applyClip(inner);
            const auto& kids = view.children();
            const bool contentIsChild = std::any_of(kids.begin(), kids.end(),
                                                    [&](const DisplayObjectPtr& c) { return c.get() == &view.content(); });
            drawChildren(view, m, alpha, inner);
            if (!contentIsChild) drawObject(view.content(), m, alpha, inner);
            applyClip(clip);
            break;
        }
        case ObjectKind::Image: {
            if (SDL_Texture* t = imageTexture(static_cast<const Image&>(object)))
                drawQuad(m, object.localBounds(), t, SDL_Color{255, 255, 255, toByte(alpha)});
            break;
        }
        case ObjectKind::Rect: {
            const auto& rect = static_cast<const Rect&>(object);
            if (!rect.fill()) break;
            const Color c = *rect.fill();
            drawQuad(m, object.localBounds(), nullptr, SDL_Color{c.r, c.g, c.b, toByte(alpha * c.a / 255.0)});
            break;
        }
        case ObjectKind::Text: {
            const auto& text = static_cast<const Text&>(object);
            if (SDL_Texture* t = textTexture(text))
                drawQuad(m, object.localBounds(), t, SDL_Color{255, 255, 255, toByte(alpha * text.color().a / 255.0)});
            break;
        }
        }
    }
};

TreeRenderer::TreeRenderer(SdlGraphics& graphics, SDL_Renderer* renderer)
    : m_impl(std::make_unique<Impl>(graphics, renderer)) {}

TreeRenderer::~TreeRenderer() = default;

void TreeRenderer::draw(const Group& root, const Letterbox& letterbox) {
    SDL_Renderer* r = m_impl->renderer;
    SDL_RenderSetClipRect(r, nullptr);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    // Flat quads take the renderer's blend mode; textured ones their texture's.
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    m_impl->pixelScale = letterbox.scale;
    m_impl->toPixels = Affine{letterbox.scale, 0, 0, letterbox.scale, letterbox.offsetX, letterbox.offsetY};
    // The root's own placement counts like any group's.
    m_impl->drawObject(root, m_impl->toPixels, 1.0, Clip{});
    SDL_RenderSetClipRect(r, nullptr);
}

std::size_t TreeRenderer::cachedTextureCount() const {
    return m_impl->images.size() + m_impl->texts.size();
}

void TreeRenderer::collect() {
    for (auto it = m_impl->images.begin(); it != m_impl->images.end();) {
        if (it->second.bitmap.expired()) {
            SDL_DestroyTexture(it->second.texture);
            it = m_impl->images.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_impl->texts.begin(); it != m_impl->texts.end();) {
        auto owner = it->second.owner.lock();
        if (!owner || owner->isRemoved()) {
            SDL_DestroyTexture(it->second.texture);
            it = m_impl->texts.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform::render
