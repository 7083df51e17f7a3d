#include "platform/render/TreeRenderer.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/Image.h"
#include "platform/Rect.h"
#include "platform/ScrollView.h"
#include "platform/Text.h"
#include "platform/render/DamageRects.h"

namespace platform::render {

namespace {

// A pixel-space clip; `active` false means the whole target.
struct Clip {
    bool active = false;
    SDL_Rect rect{0, 0, 0, 0};
    bool operator==(const Clip& o) const {
        return active == o.active && (!active || (rect.x == o.rect.x && rect.y == o.rect.y && rect.w == o.rect.w &&
                                                  rect.h == o.rect.h));
    }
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

// Whether every pixel of a 32-bit surface is fully opaque (then blending it changes nothing).
bool surfaceIsOpaque(SDL_Surface* surface) {
    if (!surface || !surface->format) return false;
    if (!surface->format->Amask) return true;
    if (surface->format->BytesPerPixel != 4) return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    bool opaque = true;
    const Uint32 amask = surface->format->Amask;
    for (int y = 0; y < surface->h && opaque; ++y) {
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < surface->w; ++x) {
            Uint32 value;
            std::memcpy(&value, row + x * 4, 4);
            if ((value & amask) != amask) {
                opaque = false;
                break;
            }
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return opaque;
}

struct CachedTexture {
    SDL_Texture* texture = nullptr;
    std::uint64_t serial = 0; // tells textures apart even when SDL reuses an address
    bool opaque = false;
};

// One quad of the flattened tree, with everything that decides its pixels.
struct DrawItem {
    const DisplayObject* object = nullptr;
    SDL_Texture* texture = nullptr; // only valid during the draw that made the item
    std::uint64_t textureSerial = 0;
    SDL_Vertex v[4]{};
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    Clip clip;
    SDL_Rect bounds{0, 0, 0, 0}; // the pixels it can touch; empty when none
    // An opaque picture at its own size, upright, on whole pixels: copied rather than drawn,
    // and whatever lies under these pixels is hidden.
    std::optional<SDL_Rect> copy;

    bool paintsLike(const DrawItem& o) const {
        if (textureSerial != o.textureSerial || blend != o.blend || !(clip == o.clip)) return false;
        for (int i = 0; i < 4; ++i) {
            const SDL_Vertex &a = v[i], &b = o.v[i];
            if (a.position.x != b.position.x || a.position.y != b.position.y || a.color.r != b.color.r ||
                a.color.g != b.color.g || a.color.b != b.color.b || a.color.a != b.color.a ||
                a.tex_coord.x != b.tex_coord.x || a.tex_coord.y != b.tex_coord.y)
                return false;
        }
        return true;
    }
};

// Positions (in `order`) of a longest run of items whose old places are increasing: those kept
// their stacking among themselves; every other matched item was restacked.
std::vector<bool> keptOrder(const std::vector<std::size_t>& oldIndex) {
    const std::size_t n = oldIndex.size();
    std::vector<std::size_t> tails;  // positions into oldIndex
    std::vector<std::size_t> parent(n, SIZE_MAX);
    for (std::size_t i = 0; i < n; ++i) {
        auto it = std::lower_bound(tails.begin(), tails.end(), oldIndex[i],
                                   [&](std::size_t pos, std::size_t value) { return oldIndex[pos] < value; });
        if (it != tails.begin()) parent[i] = *(it - 1);
        if (it == tails.end())
            tails.push_back(i);
        else
            *it = i;
    }
    std::vector<bool> kept(n, false);
    for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = parent[i]) kept[i] = true;
    return kept;
}

} // namespace

struct TreeRenderer::Impl {
    struct ImageEntry {
        std::weak_ptr<Bitmap> bitmap;
        CachedTexture texture;
    };
    struct TextEntry {
        std::weak_ptr<const DisplayObject> owner;
        TextKey key;
        CachedTexture texture;
    };

    SdlGraphics& graphics;
    SDL_Renderer* renderer;
    std::map<const Bitmap*, ImageEntry> images;
    std::map<const DisplayObject*, TextEntry> texts;
    std::uint64_t nextSerial = 1;
    Affine toPixels;
    double pixelScale = 1;
    SDL_Rect target{0, 0, 0, 0};

    std::vector<DrawItem> items;     // this draw's quads, back to front
    std::vector<DrawItem> painted;   // the quads the target holds
    bool targetValid = false;
    Letterbox paintedBox{};

    // SDL's software renderer samples a scaled picture from where the clip cuts it, so the same
    // picture clipped two ways gives slightly different pixels. It therefore paints in fixed
    // tiles, each with the same clip whether the frame is painted whole or in part.
    bool tiled = false;
    static constexpr int kTile = 64;

    Impl(SdlGraphics& g, SDL_Renderer* r) : graphics(g), renderer(r) {
        SDL_RendererInfo info{};
        tiled = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    }
    ~Impl() {
        for (auto& [key, e] : images) SDL_DestroyTexture(e.texture.texture);
        for (auto& [key, e] : texts) SDL_DestroyTexture(e.texture.texture);
    }

    CachedTexture makeTexture(SDL_Surface* surface) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
        if (!texture) return {};
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        return CachedTexture{texture, nextSerial++, surfaceIsOpaque(surface)};
    }

    const CachedTexture* imageTexture(const Image& image) {
        const BitmapPtr& bitmap = image.bitmap();
        auto* sdlBitmap = dynamic_cast<const SdlBitmap*>(bitmap.get());
        if (!sdlBitmap) return nullptr;
        auto it = images.find(bitmap.get());
        // A freed bitmap's address can be reused by a new one: trust the entry only while its owner lives.
        if (it != images.end() && it->second.bitmap.lock() == bitmap) return &it->second.texture;
        if (it != images.end()) {
            SDL_DestroyTexture(it->second.texture.texture);
            images.erase(it);
        }
        CachedTexture texture = makeTexture(sdlBitmap->surface());
        if (!texture.texture) return nullptr;
        return &images.emplace(bitmap.get(), ImageEntry{bitmap, texture}).first->second.texture;
    }

    const CachedTexture* textTexture(const Text& text) {
        if (text.text().empty()) return nullptr;
        // Rendered at the screen's scale, so letters stay sharp on a large window.
        TextKey key{text.text(), text.font(), std::max(1, static_cast<int>(std::lround(text.size() * pixelScale))),
                    text.color().r, text.color().g, text.color().b};
        auto it = texts.find(&text);
        if (it != texts.end()) {
            const bool sameOwner = it->second.owner.lock().get() == &text;
            if (sameOwner && it->second.key == key) return &it->second.texture;
            SDL_DestroyTexture(it->second.texture.texture);
            texts.erase(it);
        }
        TTF_Font* font = graphics.font(key.font, key.pixelSize);
        if (!font) return nullptr;
        SDL_Surface* surface = TTF_RenderUTF8_Blended(font, key.text.c_str(), SDL_Color{key.r, key.g, key.b, 255});
        if (!surface) return nullptr;
        CachedTexture texture = makeTexture(surface);
        texture.opaque = false; // glyph edges are translucent
        SDL_FreeSurface(surface);
        if (!texture.texture) return nullptr;
        return &texts.emplace(&text, TextEntry{text.weak_from_this(), std::move(key), texture}).first->second.texture;
    }

    // One quad: the object's local box under its pixel transform, textured or flat. The texture
    // is asked for only when the quad reaches into its clip, so a picture scrolled out of its
    // view, or still off the screen, costs no texture.
    template <class TextureOf>
    void addQuad(const DisplayObject& object, const Affine& m, const Bounds& box, bool textured, TextureOf textureOf,
                 SDL_Color color, const Clip& clip) {
        DrawItem item;
        item.object = &object;
        item.clip = clip;
        const Point corners[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
        const SDL_FPoint uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        float xMin = 1e30f, yMin = 1e30f, xMax = -1e30f, yMax = -1e30f;
        for (int i = 0; i < 4; ++i) {
            const Point p = m.apply(corners[i]);
            item.v[i].position = {static_cast<float>(p.x), static_cast<float>(p.y)};
            item.v[i].color = color;
            item.v[i].tex_coord = uv[i];
            xMin = std::min(xMin, item.v[i].position.x);
            yMin = std::min(yMin, item.v[i].position.y);
            xMax = std::max(xMax, item.v[i].position.x);
            yMax = std::max(yMax, item.v[i].position.y);
        }
        if (!(xMax - xMin < 1e7f && yMax - yMin < 1e7f)) return; // degenerate or far off: nothing to see
        // A pixel of slack on each side covers rounding and the filter's reach.
        SDL_Rect bounds{static_cast<int>(std::floor(xMin)) - 1, static_cast<int>(std::floor(yMin)) - 1, 0, 0};
        bounds.w = static_cast<int>(std::ceil(xMax)) + 1 - bounds.x;
        bounds.h = static_cast<int>(std::ceil(yMax)) + 1 - bounds.y;
        const SDL_Rect& limit = clip.active ? clip.rect : target;
        if (!SDL_IntersectRect(&bounds, &limit, &item.bounds)) return;
        const CachedTexture* texture = textured ? textureOf() : nullptr;
        if (textured && !texture) return;
        if (texture) {
            item.texture = texture->texture;
            item.textureSerial = texture->serial;
        }
        // Opaque pictures and fills at full alpha replace what is under them: no blending needed.
        const bool opaque = color.a == 255 && (!texture || texture->opaque);
        item.blend = opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
        item.copy = plainCopy(item);
        items.push_back(item);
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

    void flattenChildren(const Group& group, const Affine& m, double alpha, const Clip& clip) {
        for (const auto& child : group.children())
            if (child) flatten(*child, m, alpha, clip);
    }

    void flatten(const DisplayObject& object, const Affine& parent, double parentAlpha, const Clip& clip) {
        if (!object.isVisible() || object.isRemoved()) return;
        const double alpha = parentAlpha * object.alpha();
        if (alpha <= 0) return;
        const Affine m = parent * object.localTransform();

        switch (object.kind()) {
        case ObjectKind::Group:
            flattenChildren(static_cast<const Group&>(object), m, alpha, clip);
            break;
        case ObjectKind::ScrollView: {
            const auto& view = static_cast<const ScrollView&>(object);
            // The mask picture of a view is its rectangle in this app, so clipping to the box is enough.
            const Clip inner = clipTo(clip, m, view.localBounds());
            if (inner.rect.w == 0 || inner.rect.h == 0) break;
            const auto& kids = view.children();
            const bool contentIsChild = std::any_of(kids.begin(), kids.end(),
                                                    [&](const DisplayObjectPtr& c) { return c.get() == &view.content(); });
            flattenChildren(view, m, alpha, inner);
            if (!contentIsChild) flatten(view.content(), m, alpha, inner);
            break;
        }
        case ObjectKind::Image: {
            const auto& image = static_cast<const Image&>(object);
            if (image.isLoaded())
                addQuad(object, m, object.localBounds(), true, [&] { return imageTexture(image); },
                        SDL_Color{255, 255, 255, toByte(alpha)}, clip);
            break;
        }
        case ObjectKind::Rect: {
            const auto& rect = static_cast<const Rect&>(object);
            if (!rect.fill()) break;
            const Color c = *rect.fill();
            addQuad(object, m, object.localBounds(), false, [] { return static_cast<const CachedTexture*>(nullptr); },
                    SDL_Color{c.r, c.g, c.b, toByte(alpha * c.a / 255.0)}, clip);
            break;
        }
        case ObjectKind::Text: {
            const auto& text = static_cast<const Text&>(object);
            if (!text.text().empty())
                addQuad(object, m, object.localBounds(), true, [&] { return textTexture(text); },
                        SDL_Color{255, 255, 255, toByte(alpha * text.color().a / 255.0)}, clip);
            break;
        }
        }
    }

    void flattenTree(const Group& root, const Letterbox& letterbox) {
        pixelScale = letterbox.scale;
        toPixels = Affine{letterbox.scale, 0, 0, letterbox.scale, letterbox.offsetX, letterbox.offsetY};
        target = SDL_Rect{0, 0, letterbox.pixelWidth, letterbox.pixelHeight};
        items.clear();
        // The root's own placement counts like any group's.
        flatten(root, toPixels, 1.0, Clip{});
    }

    // The whole pixels an opaque picture covers when it is drawn at its own size, upright and
    // unmirrored, on whole pixels (a background, the splash); none for any other quad.
    static std::optional<SDL_Rect> plainCopy(const DrawItem& item) {
        if (!item.texture || item.blend != SDL_BLENDMODE_NONE) return std::nullopt;
        const SDL_Vertex* v = item.v;
        for (int i = 0; i < 4; ++i) {
            const SDL_Color c = v[i].color;
            if (c.r != 255 || c.g != 255 || c.b != 255 || c.a != 255) return std::nullopt;
            if (v[i].position.x != std::floor(v[i].position.x) || v[i].position.y != std::floor(v[i].position.y))
                return std::nullopt;
        }
        if (v[0].position.y != v[1].position.y || v[1].position.x != v[2].position.x ||
            v[2].position.y != v[3].position.y || v[3].position.x != v[0].position.x)
            return std::nullopt;
        int w = 0, h = 0;
        if (SDL_QueryTexture(item.texture, nullptr, nullptr, &w, &h) != 0) return std::nullopt;
        const SDL_Rect rect{static_cast<int>(v[0].position.x), static_cast<int>(v[0].position.y),
                            static_cast<int>(v[1].position.x - v[0].position.x),
                            static_cast<int>(v[3].position.y - v[0].position.y)};
        if (rect.w != w || rect.h != h) return std::nullopt;
        return rect;
    }

    void paintItem(const DrawItem& item, const SDL_Rect* within) {
        SDL_Rect clip = item.clip.active ? item.clip.rect : target;
        if (within && !SDL_IntersectRect(&clip, within, &clip)) return;
        if (within && !SDL_HasIntersection(&item.bounds, within)) return;
        SDL_RenderSetClipRect(renderer, &clip);
        // Copied, not drawn as two triangles: the software renderer then moves whole rows
        // instead of sampling texel by texel, which makes a full repaint (the first frame, every
        // change of screen) several times cheaper. The pixels are the same.
        if (item.copy) {
            SDL_SetTextureBlendMode(item.texture, SDL_BLENDMODE_NONE);
            SDL_RenderCopy(renderer, item.texture, nullptr, &*item.copy);
            return;
        }
        static const int indices[6] = {0, 1, 2, 0, 2, 3};
        if (item.texture) {
            SDL_SetTextureBlendMode(item.texture, item.blend);
        } else {
            // Flat quads take the renderer's blend mode; textured ones their texture's.
            SDL_SetRenderDrawBlendMode(renderer, item.blend);
        }
        SDL_RenderGeometry(renderer, item.texture, item.v, 4, indices, 6);
    }

    static bool covers(const SDL_Rect& outer, const SDL_Rect& inner) {
        return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
               inner.y + inner.h <= outer.y + outer.h;
    }

    // Black, then every quad that reaches into the area, back to front; but from the frontmost
    // opaque copy that covers the whole area on, since nothing under it shows there.
    void paintArea(const SDL_Rect& area) {
        std::size_t first = items.size();
        while (first > 0) {
            const DrawItem& item = items[first - 1];
            if (item.copy && covers(*item.copy, area) && (!item.clip.active || covers(item.clip.rect, area))) break;
            --first;
        }
        if (first > 0) {
            --first;
        } else {
            SDL_RenderSetClipRect(renderer, &area);
            SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
            SDL_RenderFillRect(renderer, &area);
        }
        for (std::size_t i = first; i < items.size(); ++i) paintItem(items[i], &area);
    }

    // Paints the areas (the whole target when tiled painting needs it) and returns what was painted.
    std::vector<SDL_Rect> paintAreas(const std::vector<SDL_Rect>& areas) {
        if (!tiled) {
            for (const SDL_Rect& area : areas) paintArea(area);
            return areas;
        }
        const int columns = (target.w + kTile - 1) / kTile, rows = (target.h + kTile - 1) / kTile;
        std::vector<bool> due(static_cast<std::size_t>(columns) * rows, false);
        for (const SDL_Rect& area : areas) {
            if (area.w <= 0 || area.h <= 0) continue;
            const int c0 = area.x / kTile, c1 = (area.x + area.w - 1) / kTile;
            const int r0 = area.y / kTile, r1 = (area.y + area.h - 1) / kTile;
            for (int r = r0; r <= r1; ++r)
                for (int c = c0; c <= c1; ++c) due[static_cast<std::size_t>(r) * columns + c] = true;
        }
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns; ++c) {
                if (!due[static_cast<std::size_t>(r) * columns + c]) continue;
                SDL_Rect tile{c * kTile, r * kTile, kTile, kTile};
                SDL_IntersectRect(&tile, &target, &tile);
                paintArea(tile);
            }
        // What was painted as rectangles that never overlap (a run of tiles in a row, joined
        // with the same run in the rows below): two changes sharing a tile must not hand it out
        // twice, or whatever is drawn over each rectangle afterwards (a half-transparent overlay)
        // lands twice on it.
        std::vector<SDL_Rect> painted;
        std::vector<std::size_t> open; // runs of the row above, still growing downwards
        for (int r = 0; r < rows; ++r) {
            std::vector<std::size_t> next;
            for (int c = 0; c < columns;) {
                if (!due[static_cast<std::size_t>(r) * columns + c]) {
                    ++c;
                    continue;
                }
                int end = c;
                while (end < columns && due[static_cast<std::size_t>(r) * columns + end]) ++end;
                const SDL_Rect run{c * kTile, r * kTile, (end - c) * kTile, kTile};
                auto above = std::find_if(open.begin(), open.end(), [&](std::size_t i) {
                    return painted[i].x == run.x && painted[i].w == run.w;
                });
                if (above != open.end()) {
                    painted[*above].h += kTile;
                    next.push_back(*above);
                } else {
                    next.push_back(painted.size());
                    painted.push_back(run);
                }
                c = end;
            }
            open = std::move(next);
        }
        for (SDL_Rect& rect : painted) SDL_IntersectRect(&rect, &target, &rect);
        return painted;
    }

    void finishPaint(const Letterbox& letterbox) {
        SDL_RenderSetClipRect(renderer, nullptr);
        painted.swap(items);
        items.clear();
        paintedBox = letterbox;
        targetValid = true;
    }

    // The pixel rectangles whose content differs between `painted` and `items`.
    std::vector<SDL_Rect> damage() const {
        std::unordered_map<const DisplayObject*, std::size_t> before;
        before.reserve(painted.size());
        for (std::size_t i = 0; i < painted.size(); ++i) before.emplace(painted[i].object, i);

        std::vector<SDL_Rect> rects;
        std::vector<bool> stillThere(painted.size(), false);
        std::vector<std::size_t> matchedNew, matchedOld;
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto it = before.find(items[i].object);
            if (it == before.end() || stillThere[it->second] || !items[i].paintsLike(painted[it->second])) {
                rects.push_back(items[i].bounds);
                if (it != before.end() && !stillThere[it->second]) {
                    stillThere[it->second] = true;
                    rects.push_back(painted[it->second].bounds);
                }
                continue;
            }
            stillThere[it->second] = true;
            matchedNew.push_back(i);
            matchedOld.push_back(it->second);
        }
        for (std::size_t j = 0; j < painted.size(); ++j)
            if (!stillThere[j]) rects.push_back(painted[j].bounds);
        // Unchanged quads whose stacking among the others changed repaint where they are.
        const std::vector<bool> kept = keptOrder(matchedOld);
        for (std::size_t k = 0; k < matchedNew.size(); ++k)
            if (!kept[k]) rects.push_back(items[matchedNew[k]].bounds);
        return rects;
    }
};

TreeRenderer::TreeRenderer(SdlGraphics& graphics, SDL_Renderer* renderer)
    : m_impl(std::make_unique<Impl>(graphics, renderer)) {}

TreeRenderer::~TreeRenderer() = default;

void TreeRenderer::draw(const Group& root, const Letterbox& letterbox) {
    Impl& d = *m_impl;
    d.flattenTree(root, letterbox);
    d.paintAreas({d.target});
    d.finishPaint(letterbox);
}

std::vector<SDL_Rect> TreeRenderer::drawDamage(const Group& root, const Letterbox& letterbox) {
    Impl& d = *m_impl;
    const bool sameBox = d.targetValid && d.paintedBox.scale == letterbox.scale &&
                         d.paintedBox.offsetX == letterbox.offsetX && d.paintedBox.offsetY == letterbox.offsetY &&
                         d.paintedBox.pixelWidth == letterbox.pixelWidth && d.paintedBox.pixelHeight == letterbox.pixelHeight;
    d.flattenTree(root, letterbox);
    std::vector<SDL_Rect> areas =
        sameBox ? mergeDamage(d.damage(), d.target) : std::vector<SDL_Rect>{d.target};
    areas = d.paintAreas(areas);
    d.finishPaint(letterbox);
    return areas;
}

void TreeRenderer::invalidate() { m_impl->targetValid = false; }

std::size_t TreeRenderer::cachedTextureCount() const {
    return m_impl->images.size() + m_impl->texts.size();
}

void TreeRenderer::collect() {
    for (auto it = m_impl->images.begin(); it != m_impl->images.end();) {
        if (it->second.bitmap.expired()) {
            SDL_DestroyTexture(it->second.texture.texture);
            it = m_impl->images.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_impl->texts.begin(); it != m_impl->texts.end();) {
        auto owner = it->second.owner.lock();
        if (!owner || owner->isRemoved()) {
            SDL_DestroyTexture(it->second.texture.texture);
            it = m_impl->texts.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform::render
