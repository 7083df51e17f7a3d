// The whole app on one profile, shown up to its home screen (the splash gives way after
// 1000 ms), with lookups into the home screen's group.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "AppHarness.h"
#include "screens/PageMain.h"
#include "screens/Virus.h"
#include "app/Dispatcher.h"
#include "screens/ScreensContext.h"
#include "shell/Screen.h"

namespace lumetta::testing {

// The device text names the test cases and the screenshot files.
struct ProfileCase {
    int screenLong;
    int screenShort;
    const char* device;
};

inline const ProfileCase kTablet{1280, 800, "1280x800"};
// The order matters: the tablet comes first, and the phones are taken from here by the indices 1
// and 2.
inline const ProfileCase kProfiles[] = {kTablet, {854, 480, "854x480"}, {800, 480, "800x480"}};

inline std::string profileName(const ::testing::TestParamInfo<ProfileCase>& info) {
    std::string name = info.param.device;
    for (auto& c : name)
        if (c == 'x') c = '_';
    // GoogleTest allows only letters, digits and underscores in these names, so "1280x800" becomes
    // "p1280_800".
    return "p" + name;
}

constexpr double kFrameMs = 1000.0 / 60;

class HomeScreen {
public:
    explicit HomeScreen(const ProfileCase& profile)
        : app({.screenLong = profile.screenLong, .screenShort = profile.screenShort}) {
        app.start();
        // The splash has to run out first, since the lookups below need the home screen's group.
        app.advance(1000);
    }

    ScreensContext& ctx() { return app.ctx(); }
    PageMain& home() { return *app.ctx().pageMain; }
    Virus& virus() { return *app.ctx().virus; }
    // The group is asked for anew on each call, so a rebuilt screen is searched and not its
    // predecessor.
    platform::DisplayObjectPtr obj(const std::string& name) { return Screen::getObject(home().group(), name); }
    // The key must exist in the table, as the result is dereferenced unchecked.
    const ElementDescriptor& entry(const std::string& key) { return *app.ctx().elements.main_page.find(key); }
    double contentHeight() { return app.ctx().profile.contentHeight; }

    AppHarness app;
};

} // namespace lumetta::testing
