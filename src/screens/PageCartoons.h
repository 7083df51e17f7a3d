// The My cartoons screen: the downloaded episodes as pictures in horizontally scrolling rows
// (two on the tablet, one of larger pictures on the phones), each with a heart over its corner
// when it is a favourite; a prompt towards the catalogue when nothing is downloaded. It rebuilds
// itself within a second of a library change. Also the favourite button of the info screen.
// A row decodes only the pictures on screen or near it, however many episodes it holds.
//
//   ctx.rootGroup = ctx.screen->empty();
//   ctx.rootGroup->insert(ctx.pageCartoons->newScreen());   // as startCartoonsPage does
//   ctx.pageCartoons->createFavourite(button, "of", id);     // asks, then marks the episode
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/DisplayObject.h"
#include "platform/Group.h"
#include "platform/NearbyPictures.h"
#include "platform/ScrollView.h"

namespace lumetta {

struct ScreensContext;
struct EpisodeRecord;

class PageCartoons {
public:
    static constexpr double kFillDelayMs = 500;
    static constexpr double kTickMs = 1000;
    static constexpr int kResetAfterTicks = 1200;
    static constexpr double kPhoneScrollThreshold = 2; // px of horizontal move before a phone row scrolls

    explicit PageCartoons(ScreensContext& ctx) : m_ctx(ctx) {}

    // Builds the screen and returns its group; the caller inserts it into rootGroup.
    platform::GroupPtr newScreen();

    // The favourite button of a card: state "of" offers to mark the episode, "on" to unmark it;
    // on "OK" the button is swapped for the other one, the record changes and the library is saved.
    void createFavourite(const platform::DisplayObjectPtr& button, const std::string& state, const std::string& id);

    // The most recently built screen's group and its row areas (for tests and the tour).
    const platform::GroupPtr& group() const { return m_group; }
    const std::vector<platform::ScrollViewPtr>& rows() const { return m_rows; }

private:
    struct RowShape {
        double left, top, width, height;
    };
    void addRibbons();
    void makeRows();
    void fillRows();
    void showPrompt();
    bool onPictureTouch(const platform::TouchEvent& event, const std::weak_ptr<platform::ScrollView>& row);
    void startTick();
    void tick(int n);
    void reset();
    void startIdleAnimation();
    bool favouriteSlidesAlongX() const;
    void markFavourite(const platform::DisplayObjectPtr& button, const std::string& id);
    void unmarkFavourite(const platform::DisplayObjectPtr& button, const std::string& id);
    platform::DisplayObjectPtr replaceFavouriteButton(const platform::DisplayObjectPtr& old, const char* key,
                                                      const std::string& name);

    ScreensContext& m_ctx;
    platform::GroupPtr m_group;
    std::vector<platform::ScrollViewPtr> m_rows;
    std::vector<std::unique_ptr<platform::NearbyPictures>> m_nearby; // one per row, made with its fill
};

} // namespace lumetta
