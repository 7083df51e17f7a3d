/*
 * Decodes and releases a scroll view's pictures as its window moves. A frame listener runs
 * update(), which returns early while nothing is pending and the scroll position is unchanged;
 * otherwise it unloads far pictures and loads near ones. Images and the view are held weakly, so
 * this helper keeps neither alive.
 */
#include "platform/NearbyPictures.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace platform {

namespace {

// The object's box in the coordinates of one of its ancestors; none while it is not (yet) in it.
std::optional<Bounds> boundsIn(const DisplayObject& object, const Group& ancestor) {
    Affine m = object.localTransform();
    const Group* p = object.parent();
    // Each parent's transform wraps the one below; the ancestor's own is left out, so the box
    // stays in its inner coordinates.
    for (; p && p != &ancestor; p = p->parent()) m = p->localTransform() * m;
    if (!p) return std::nullopt;
    return transformedBox(m, object.localBounds());
}

bool overlaps(const Bounds& a, const Bounds& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

Bounds grown(const Bounds& b, double by) { return {b.xMin - by, b.yMin - by, b.xMax + by, b.yMax + by}; }

// How far a box lies outside a window (0 when they overlap).
double distance(const Bounds& box, const Bounds& window) {
    // At most one difference is positive: a box from 500 to 600 and a window from 0 to 320 give
    // 180.
    const double dx = std::max({0.0, window.xMin - box.xMax, box.xMin - window.xMax});
    const double dy = std::max({0.0, window.yMin - box.yMax, box.yMin - window.yMax});
    return std::hypot(dx, dy);
}

} // namespace

NearbyPictures::NearbyPictures(Display& display, FrameListeners& frames, const ScrollViewPtr& view, Options options)
    : m_display(display), m_view(view), m_options(options) {
    m_frame = frames.add([this] { update(); });
}

NearbyPictures::~NearbyPictures() {
    // The callback holds a bare this, so it must not outlive the object.
    if (m_frame) m_frame->cancel();
}

void NearbyPictures::add(const ImagePtr& image) {
    if (!image) return;
    m_entries.push_back({image, {}, false});
    m_settled = false;
}

std::size_t NearbyPictures::loadedCount() const {
    return static_cast<std::size_t>(std::count_if(m_entries.begin(), m_entries.end(), [](const Entry& e) {
        auto image = e.image.lock();
        return image && image->isLoaded();
    }));
}

void NearbyPictures::releaseAll() {
    for (auto& entry : m_entries)
        if (auto image = entry.image.lock()) m_display.unload(*image);
}

void NearbyPictures::update() {
    const ScrollViewPtr view = m_view.lock();
    if (!view || view->isRemoved()) {
        releaseAll();
        m_entries.clear();
        if (m_frame) m_frame->cancel();
        return;
    }
    const Point scroll = view->scrollPosition();
    if (m_settled && scroll.x == m_lastScroll.x && scroll.y == m_lastScroll.y) return;
    m_lastScroll = scroll;

    const ScrollViewOptions& o = view->options();
    // Scroll positions run negative: at scroll.y = -300 with height 480 the window covers 300 to
    // 780.
    const Bounds window{-scroll.x, -scroll.y, -scroll.x + o.width, -scroll.y + o.height};
    const Bounds near = grown(window, m_options.margin);
    // The wider ring stops a picture at the border from being decoded and released in turn: with
    // margin 100 it loads within 100 units but unloads only beyond 200.
    const Bounds keep = grown(window, 2 * m_options.margin);

    struct Due {
        double distance;
        Entry* entry;
        ImagePtr image;
    };
    std::vector<Due> due;
    bool unplaced = false;
    for (auto& entry : m_entries) {
        const ImagePtr image = entry.image.lock();
        if (!image || image->isRemoved() || entry.broken) continue;
        // The box is worked out once, so a later move of the image goes unnoticed.
        if (!entry.placed) {
            const auto box = boundsIn(*image, view->content());
            if (!box) {
                unplaced = true;
                continue;
            }
            entry.inContent = *box;
            entry.placed = true;
        }
        if (image->isLoaded()) {
            if (!overlaps(entry.inContent, keep)) m_display.unload(*image);
        } else if (overlaps(entry.inContent, near)) {
            due.push_back({distance(entry.inContent, window), &entry, image});
        }
    }
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) { return a.distance < b.distance; });
    int nearOnly = 0;
    std::size_t done = 0;
    for (; done < due.size(); ++done) {
        // Pictures at distance 0 sort first and skip the count; with loadsPerFrame 2, the third
        // near-only one waits.
        if (due[done].distance > 0 && nearOnly++ >= m_options.loadsPerFrame) break;
        // A picture that no longer decodes stays blank; its place and its touch stay too.
        if (!m_display.load(*due[done].image)) due[done].entry->broken = true;
    }
    // Leftover or unplaced pictures force another pass next frame even without scrolling.
    m_settled = done == due.size() && !unplaced;
}

} // namespace platform
