// The catalogue: every episode not yet on the device as thumbnails on film strips (two on the
// tablet, one on the phones) over the list screens' laboratory, with a progress line under each
// queued episode, the update button and the back button home. It rebuilds itself, through the
// dispatcher, within a second of a library change (needUpdatePage).
//
//   ctx.rootGroup = ctx.screen->empty();
//   ctx.rootGroup->insert(ctx.pageStore->newScreen());   // as startStorePage does
//   // 500 ms later the strips fill; every second the labels and the decoration move on
#pragma once

#include <memory>
#include <vector>

#include "platform/DisplayObject.h"
#include "platform/Group.h"
#include "screens/CatalogueStrip.h"
#include "shell/Element.h"
#include "shell/RandomSource.h"

namespace lumetta {

struct ScreensContext;

class PageStore {
public:
    static constexpr double kFillDelayMs = 500;
    static constexpr double kTickMs = 1000;
    static constexpr int kResetAfterTicks = 1200; // twenty minutes, then every timer starts afresh

    explicit PageStore(ScreensContext& ctx);
    ~PageStore();

    // Builds the screen and returns its group; the caller inserts it into rootGroup.
    platform::GroupPtr newScreen();
    // The most recently built screen's group (null before the first build).
    const platform::GroupPtr& group() const { return m_group; }
    const std::vector<std::unique_ptr<CatalogueStrip>>& strips() const { return m_strips; }
    // The figure's sway draws here (tablet).
    RandomSource& random() { return m_random; }

private:
    platform::DisplayObjectPtr add(const Page& page, const char* key, std::optional<double> x = {},
                                   std::optional<double> y = {});
    void buildTablet();
    void buildPhone();
    void slideBackButtonIn();
    void fill();
    void startTick();
    void startIdleAnimation();
    void tick(int n);
    void showProgress();
    void decorate(int n);
    void sway();
    void reset();

    ScreensContext& m_ctx;
    platform::GroupPtr m_group;
    std::vector<std::unique_ptr<CatalogueStrip>> m_strips;
    RandomSource m_random;
};

} // namespace lumetta
