// The hardware keys, screen by screen, the volume keys and the exit alert.
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "shell/AppContext.h"
#include "app/Dispatcher.h"

namespace {

using lumetta::testing::AppHarness;

enum class Where { Splash, Home, HomeWithSettings, HomeWithFacts, Catalogue, InfoFromCatalogue, InfoFromCartoons };

// Brings the app to a screen. The list screens are still stand-ins, so their back buttons are
// put where the real screens put theirs.
void goTo(AppHarness& app, Where where) {
    app.start();
    if (where == Where::Splash) return;
    app.advance(1000);
    auto& d = *app.ctx().dispatcher;
    const auto addButton = [&](const char* name) {
        auto button = app.ctx().platform.display.newRect(60, 60);
        button->setName(name);
        app.ctx().rootGroup->insert(button);
    };
    switch (where) {
    case Where::HomeWithSettings: d.rebuild("open_settings"); app.advance(1000); break;
    case Where::HomeWithFacts: d.rebuild("open_doYouKnow"); app.advance(1000); break;
    case Where::Catalogue: d.rebuild("store"); addButton("back_button-m"); break;
    case Where::InfoFromCatalogue:
    case Where::InfoFromCartoons: {
        lumetta::EpisodeRecord r;
        r.id = "ep1";
        app.ctx().mediaStash->push_back(r);
        d.rebuild(where == Where::InfoFromCatalogue ? "store" : "cartoons");
        d.rebuild("ep1");
        addButton(where == Where::InfoFromCatalogue ? "back_button-s" : "back_button-c");
        break;
    }
    default: break;
    }
}

struct KeyCase {
    Where where;
    const char* key;
    const char* presses; // the button the key presses, or null
    bool exitAlert;
};

std::string caseName(const ::testing::TestParamInfo<KeyCase>& info) {
    static const char* const where[] = {"Splash", "Home", "HomeWithSettings", "HomeWithFacts",
                                        "Catalogue", "InfoFromCatalogue", "InfoFromCartoons"};
    return std::string(where[static_cast<int>(info.param.where)]) + "_" + info.param.key;
}

class KeyOnScreen : public ::testing::TestWithParam<KeyCase> {};

TEST_P(KeyOnScreen, PressesItsButtonOrAsksToLeave) {
    const KeyCase& c = GetParam();
    AppHarness app;
    goTo(app, c.where);
    const auto linesBefore = app.consoleLines().size();
    EXPECT_TRUE(app.key(c.key));

    std::vector<std::string> pressed;
    for (auto i = linesBefore; i < app.consoleLines().size(); ++i)
        if (app.consoleLines()[i].rfind("pressed: ", 0) == 0) pressed.push_back(app.consoleLines()[i]);
    if (c.presses) {
        EXPECT_EQ(pressed, std::vector<std::string>{std::string("pressed: ") + c.presses});
    } else {
        EXPECT_TRUE(pressed.empty());
    }

    auto alert = app.openAlert();
    EXPECT_EQ(static_cast<bool>(alert), c.exitAlert);
    if (alert) {
        EXPECT_EQ(alert->title(), "Выход");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, KeyOnScreen,
    ::testing::Values(KeyCase{Where::Splash, "back", nullptr, false}, KeyCase{Where::Splash, "menu", nullptr, false},
                      KeyCase{Where::Splash, "search", nullptr, false},
                      KeyCase{Where::Home, "back", nullptr, true}, KeyCase{Where::Home, "menu", "open_settings", false},
                      KeyCase{Where::Home, "search", nullptr, true},
                      KeyCase{Where::HomeWithSettings, "back", "close_settings", false},
                      KeyCase{Where::HomeWithSettings, "menu", "close_settings", false},
                      KeyCase{Where::HomeWithSettings, "search", nullptr, true},
                      KeyCase{Where::HomeWithFacts, "back", nullptr, true},
                      KeyCase{Where::Catalogue, "back", "back_button-m", false},
                      KeyCase{Where::Catalogue, "menu", nullptr, false},
                      KeyCase{Where::Catalogue, "search", nullptr, false},
                      KeyCase{Where::InfoFromCatalogue, "back", "back_button-s", false},
                      KeyCase{Where::InfoFromCartoons, "back", "back_button-c", false},
                      KeyCase{Where::InfoFromCartoons, "menu", nullptr, false},
                      KeyCase{Where::Home, "volumeDown", nullptr, false},
                      KeyCase{Where::Home, "volumeUp", nullptr, false}),
    caseName);

TEST(Keys, BackOnAnInfoScreenReturnsWhereItsButtonLeads) {
    AppHarness app;
    goTo(app, Where::InfoFromCatalogue);
    app.key("back");
    app.advance(500);
    EXPECT_EQ(app.ctx().location, "store"); // the tablet's catalogue
    EXPECT_FALSE(app.ctx().current_id);
    EXPECT_FALSE(app.ctx().isMain);
}

TEST(Keys, MenuOpensAndASecondPressClosesTheSettings) {
    AppHarness app;
    goTo(app, Where::Home);
    app.key("menu");
    app.advance(1000);
    EXPECT_TRUE(app.find("close_settings"));
    app.key("menu");
    app.advance(1500);
    EXPECT_FALSE(app.find("close_settings"));
}

TEST(Keys, VolumeStepsByTenthsWithinSilenceAndFull) {
    AppHarness app;
    goTo(app, Where::Home);
    auto& audio = app.backend().audio();
    // Exactly a tenth a press: ten presses, not nine or eleven, reach each end, and the end is
    // exactly 0 or 1 (a master volume of 1e-16 is not silence to a mixer that tests for 0).
    for (int press = 1; press <= 10; ++press) {
        app.key("volumeDown");
        EXPECT_EQ(audio.masterVolume(), (10 - press) / 10.0) << "after " << press << " presses down";
    }
    app.key("volumeDown");
    EXPECT_EQ(audio.masterVolume(), 0);
    for (int press = 1; press <= 10; ++press) {
        app.key("volumeUp");
        EXPECT_EQ(audio.masterVolume(), press / 10.0) << "after " << press << " presses up";
    }
    app.key("volumeUp");
    EXPECT_EQ(audio.masterVolume(), 1);
    EXPECT_TRUE(app.containsLine("volume:\t0.5"));
    EXPECT_TRUE(app.containsLine("volume:\t0"));
    EXPECT_TRUE(app.containsLine("volume:\t1"));
    EXPECT_FALSE(app.openAlert());
}

TEST(Keys, ExitAlertOkLeavesCancelStays) {
    AppHarness app;
    goTo(app, Where::Home);
    auto& system = app.backend().system();

    app.key("search");
    auto alert = app.openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), "Вы действительно хотите выйти из приложения?");
    EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"OK", "Отмена"}));
    app.answerAlert(2);
    EXPECT_TRUE(app.containsLine("нажата Cancel"));
    EXPECT_FALSE(system.exitRequested());

    app.key("search");
    app.answerAlert(1);
    EXPECT_TRUE(app.containsLine("нажата OK"));
    EXPECT_TRUE(system.exitRequested());
}

} // namespace
