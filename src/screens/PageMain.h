// The home screen: the laboratory with its blinking lamps, rising smoke, waving hands, the
// tablet's walker and kettlebot or the phones' swaying figure, the tap areas leading on, and
// the idle figures. It also owns the did-you-know panel and the settings window (both act on
// the most recently built screen) and hands the share window to its own module.
//
//   ctx.rootGroup = ctx.screen->empty();
//   ctx.rootGroup->insert(ctx.pageMain->newScreen());   // as startMainPage does
//   ctx.pageMain->open_doYouKnow();
#pragma once

#include <optional>

#include "platform/Group.h"
#include "screens/DoYouKnowPanel.h"
#include "screens/SettingsWindow.h"
#include "screens/Walker.h"
#include "shell/RandomSource.h"

namespace lumetta {

struct ScreensContext;

class PageMain {
public:
    explicit PageMain(ScreensContext& ctx);

    // Builds the screen into a new group and returns it; the caller inserts it into rootGroup.
    platform::GroupPtr newScreen();
    // The most recently built screen's group (null before the first build).
    const platform::GroupPtr& group() const { return m_group; }

    // The tablet's character shakes; nothing when the home screen is not shown.
    void rotate_kettlebot();

    void open_doYouKnow() { m_doYouKnow.open(); }
    void close_doYouKnow() { m_doYouKnow.close(); }
    void nextTip_doYouKnow() { m_doYouKnow.nextTip(); }

    void open_settings() { m_settings.open(); }
    void close_settings() { m_settings.close(); }
    void refresh_settings() { m_settings.refresh(); }

    void social_window();
    void close_social_window();

    // The same operations under the names the dispatcher's table uses.
    void openDoYouKnow() { open_doYouKnow(); }
    void closeDoYouKnow() { close_doYouKnow(); }
    void nextFact() { nextTip_doYouKnow(); }
    void openSettings() { open_settings(); }
    void closeSettings() { close_settings(); }
    void refreshSettingsMarks() { refresh_settings(); }
    void openSocial() { social_window(); }
    void closeSocial() { close_social_window(); }

    // Draws of the scene: the extra figure, the hands' waves, the sway.
    RandomSource& random() { return m_random; }
    DoYouKnowPanel& doYouKnow() { return m_doYouKnow; }
    SettingsWindow& settings() { return m_settings; }
    const Walker& walker() const { return m_walker; }

private:
    void add(const char* key);
    void startSmoke();
    void startFigureTimer(); // the tablet's walker poll, or the phones' sway
    void startTick();
    void startIdleAnimation();

    void smoke();
    void tick(int n);
    void wave();
    void sway();
    void reset();

    ScreensContext& m_ctx;
    platform::GroupPtr m_group;
    Walker m_walker;
    DoYouKnowPanel m_doYouKnow;
    SettingsWindow m_settings;
    RandomSource m_random;
};

} // namespace lumetta
