// Keeps the pictures of a scroll view decoded only while they are on screen or near it. The
// images are made from their headers (Display::newPicture), so every one has its size, lays out
// and takes touches from the start; each frame the pictures that have come within `margin` of
// the view's window are decoded, nearest first, and those that have gone beyond twice the
// margin let go of their pixels. A long list therefore costs the memory of what is shown plus
// a margin, however many entries it has.
//
//   NearbyPictures nearby(display, runtime.frames(), strip, {.margin = 1040});
//   for (auto& record : episodes) if (auto tile = display.newPicture(record.thumbnail, docs)) {
//       tile->setPosition(x, 0); tiles->insert(tile); nearby.add(tile);
//   }
//
// When the view is removed from the display (its screen left), every picture is let go and the
// helper stops looking.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/Display.h"
#include "platform/FrameListeners.h"
#include "platform/Image.h"
#include "platform/ScrollView.h"

namespace platform {

class NearbyPictures {
public:
    struct Options {
        double margin = 0;     // content units beyond the window that count as near
        // Pictures decoded per frame among those only near the window (those inside it are
        // decoded at once), so that scrolling spreads the decoding over frames.
        int loadsPerFrame = 2;
    };

    NearbyPictures(Display& display, FrameListeners& frames, const ScrollViewPtr& view, Options options);
    ~NearbyPictures();
    NearbyPictures(const NearbyPictures&) = delete;
    NearbyPictures& operator=(const NearbyPictures&) = delete;

    // An image somewhere in the view's content, placed where it will stay.
    void add(const ImagePtr& image);
    // Loads and releases as the window stands now (the frame listener calls it every frame).
    void update();

    std::size_t loadedCount() const;

private:
    struct Entry {
        std::weak_ptr<Image> image;
        Bounds inContent;     // where it lies in the view's content
        bool placed = false;  // inContent worked out
        bool broken = false;  // its file no longer decodes: not tried again
    };
    void releaseAll();

    Display& m_display;
    FrameListenerHandle m_frame;
    std::weak_ptr<ScrollView> m_view;
    Options m_options;
    std::vector<Entry> m_entries;
    bool m_settled = false; // nothing to do until the window moves or an entry comes
    Point m_lastScroll{1e300, 1e300};
};

} // namespace platform
