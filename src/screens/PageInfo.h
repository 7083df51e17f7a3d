// The card of one episode: screenshot, title, description and size, a share button, and the
// one action that fits the episode's state: "download"; a waiting face with three dots and the
// download's progress; or "watch", "delete" and the favourite mark. It shows the state it was
// built in and rebuilds itself, through the dispatcher, within a second of a library change.
//
//   ctx.rootGroup = ctx.screen->empty();
//   ctx.rootGroup->insert(ctx.pageInfo->newScreen(*record));   // as the dispatcher's last row does
//   // current_id now holds record.id; a new episode has stopped being new
#pragma once

#include <optional>
#include <string>

#include "platform/Group.h"
#include "platform/ScrollView.h"
#include "platform/Text.h"
#include "shell/EpisodeRecord.h"

namespace lumetta {

struct ScreensContext;

class PageInfo {
public:
    static constexpr double kTickMs = 1000;
    static constexpr int kResetAfterTicks = 1200;

    explicit PageInfo(ScreensContext& ctx) : m_ctx(ctx) {}

    // Builds the card of this record of mediaStash and returns its group; null (no screen) for
    // a record without an id.
    platform::GroupPtr newScreen(EpisodeRecord& record);
    // The same for the record with this id; null when the library has none.
    platform::GroupPtr newScreen(const std::string& id);

    // The most recently built card's group (null before the first build).
    const platform::GroupPtr& group() const { return m_group; }
    // 0 to 3: which dots the next tick shows.
    int dotsPhase() const { return m_phase; }

private:
    platform::DisplayObjectPtr add(const char* key, std::optional<std::string> text = {},
                                   std::optional<double> x = {}, std::optional<double> y = {});
    void addBackButton();
    void addPointers();
    void addScreenshot();
    platform::DisplayObjectPtr screenshotPlaceholder(double width, double height);
    void addSizeLine();
    void addDescription();
    void slideIn(const platform::DisplayObjectPtr& object, double delay, double time);
    platform::DisplayObjectPtr addAction();
    void addDots();
    void endNewState(EpisodeRecord& record);
    void startTick();
    void tick(int n);
    void moveDots();

    ScreensContext& m_ctx;
    EpisodeRecord m_record; // as it was when the card was built
    platform::GroupPtr m_group;
    platform::GroupPtr m_dots;
    platform::TextPtr m_sizeLine; // the size line's first line
    platform::ScrollViewPtr m_box; // the phones' description box
    int m_phase = 0;
};

} // namespace lumetta
