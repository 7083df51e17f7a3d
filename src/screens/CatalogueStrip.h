// One film strip of the catalogue: a horizontal scroll view that holds a group of tiles
// (thumbnail and mark, in library order) and, above it, a group of progress labels.
//
// A tile is laid out from its thumbnail's header; its pixels are decoded only while it is on
// screen or near it (platform/NearbyPictures.h), so a library of thousands of episodes costs
// the memory of the tiles in view.
//
//   CatalogueStrip strip(ctx, {.left = 60, .top = 175, .width = 1040, .height = 230}, tabletLook);
//   screen->insert(5, strip.view());
//   for (const auto& record : episodes) strip.addTile(record);   // false: no picture, no tile
//   strip.mount();                                               // tiles, then labels, into the view
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Group.h"
#include "platform/NearbyPictures.h"
#include "platform/ScrollView.h"
#include "platform/Text.h"

namespace lumetta {

struct AppContext;
struct EpisodeRecord;

class CatalogueStrip {
public:
    // How a finger that moves on a thumbnail is read.
    enum class TouchRule {
        AnyMoveScrolls,     // the strip takes the touch at the first move
        SmallMoveIsATap,    // more than kTapSlack across scrolls; less opens the episode at once
    };
    static constexpr double kTapSlack = 2;

    struct Look {
        double tileScale = 1;      // thumbnail and mark
        double stepFactor = 1.1;   // tile k sits at 2 + width * stepFactor * k
        platform::Point labelOffset; // progress label from the tile's top-left corner
        TouchRule touchRule = TouchRule::AnyMoveScrolls;
    };

    CatalogueStrip(AppContext& ctx, const platform::ScrollViewOptions& frame, Look look);

    const platform::ScrollViewPtr& view() const { return m_view; }
    // The tile of a not-downloaded episode after those before it; false (and no tile) when
    // its thumbnail is missing or refused. (One whose header passes but whose pixels do not
    // decode keeps its place, blank.)
    bool addTile(const EpisodeRecord& record);
    // Puts the tiles and then the labels into the view.
    void mount();

    // The labels' first lines, named "#-" + id.
    std::vector<std::pair<std::string, platform::TextPtr>> labels() const;

private:
    platform::ImagePtr badge(const std::string& which);
    bool onThumbnailTouch(const platform::TouchEvent& event);

    AppContext& m_ctx;
    Look m_look;
    platform::ScrollViewPtr m_view;
    platform::GroupPtr m_tiles;
    platform::GroupPtr m_labels;
    int m_count = 0;
    std::map<std::string, platform::ImagePtr> m_badges; // by kind: the badge's size and file
    // Takes the rest of a touch that has already opened an episode, so its lift does not land
    // on whatever the next screen has under the finger.
    platform::DisplayObjectPtr m_spentTouch;
    std::unique_ptr<platform::NearbyPictures> m_nearby;
};

} // namespace lumetta
