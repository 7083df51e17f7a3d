// Alerts as a test answers them, and the back key closing an alert instead of reaching the app.
#include <functional>

#include <gtest/gtest.h>

#include "platform/headless/HeadlessBackend.h"

using namespace platform;
using platform::headless::HeadlessBackend;

class AlertFlow : public testing::Test {
protected:
    void SetUp() override {
        backend.runtime().setKeyListener([this](const KeyEvent& e) {
            appKeys.push_back(e);
            return true;
        });
    }
    AlertPtr showExit() {
        return backend.platform().dialogs.showAlert("Выход", "Вы действительно хотите выйти из приложения?",
                                                    {"OK", "Отмена"}, [this](const AlertAnswer& a) { answers.push_back(a); });
    }
    HeadlessBackend backend;
    std::vector<AlertAnswer> answers;
    std::vector<KeyEvent> appKeys;
};

TEST_F(AlertFlow, AnsweringPressesTheNumberedButtonAndClosesTheAlert) {
    auto alert = showExit();
    ASSERT_EQ(backend.dialogs().openAlert(), alert);
    EXPECT_EQ(alert->title(), "Выход");
    EXPECT_EQ(alert->buttons().size(), 2u);

    EXPECT_FALSE(backend.dialogs().answer(3)) << "there is no third button";
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(backend.dialogs().answer(2));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].dismissed);
    EXPECT_EQ(answers[0].buttonIndex, 2);
    EXPECT_FALSE(alert->isOpen());
    EXPECT_EQ(backend.dialogs().openAlert(), nullptr);
    EXPECT_FALSE(backend.dialogs().answer(1)) << "an answered alert answers once";
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(AlertFlow, TheNewestAlertIsOnTopAndAllAreRecordedInOrder) {
    auto first = showExit();
    auto second = backend.platform().dialogs.showAlert("Ошибка", "Нет соединения", {"OK"}, nullptr);
    EXPECT_EQ(backend.dialogs().openAlert(), second);
    EXPECT_TRUE(backend.dialogs().answer(1));
    EXPECT_EQ(backend.dialogs().openAlert(), first);
    ASSERT_EQ(backend.dialogs().alerts().size(), 2u);
    EXPECT_EQ(backend.dialogs().alerts()[1]->title(), "Ошибка");
}

TEST_F(AlertFlow, BackKeyDismissesTheOpenAlertInsteadOfReachingTheApp) {
    showExit();
    EXPECT_TRUE(backend.pressKey("back"));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].dismissed);
    EXPECT_TRUE(appKeys.empty()) << "neither the press nor its release reaches the app";

    backend.pressKey("back"); // no alert now: the app gets the key
    ASSERT_EQ(appKeys.size(), 2u);
    EXPECT_EQ(appKeys[0].keyName, "back");
    EXPECT_EQ(appKeys[0].phase, KeyPhase::Down);
    EXPECT_EQ(appKeys[1].phase, KeyPhase::Up);
}

// As on a device and in the desktop window, an open alert takes every touch and every key;
// only back reaches it (and dismisses it). Two "search" presses cannot stack two exit alerts,
// and a tap cannot change the screen under the alert.
TEST_F(AlertFlow, AnOpenAlertIsModalToTouchesAndKeys) {
    auto button = backend.display().newRect(200, 100);
    button->setName("store");
    button->setPosition(640, 400);
    int touches = 0;
    button->setTouchListener([&](const TouchEvent&) {
        ++touches;
        return true;
    });
    backend.stage().root().insert(button);

    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"tap", [&] { backend.tap("store"); }},
        {"tap at a point", [&] { backend.tapAt(640, 400); }},
        {"touch", [&] { backend.touch("store", TouchPhase::Began); }},
        {"drag", [&] { backend.drag(600, 400, 700, 400, 2); }},
        {"menu key", [&] { backend.pressKey("menu"); }},
        {"search key", [&] { backend.pressKey("search"); }},
        {"volume key", [&] { backend.pressKey("volumeUp"); }},
    };
    for (const auto& c : cases) {
        auto alert = showExit();
        EXPECT_TRUE(backend.isModal()) << c.what;
        c.act();
        EXPECT_EQ(touches, 0) << c.what;
        EXPECT_TRUE(appKeys.empty()) << c.what;
        EXPECT_TRUE(alert->isOpen()) << c.what;
        backend.dialogs().answer(2);
        EXPECT_FALSE(backend.isModal());
        c.act(); // with the alert gone, the same input reaches the app
        EXPECT_GT(touches + static_cast<int>(appKeys.size()), 0) << c.what;
        touches = 0;
        appKeys.clear();
    }
}

// A key pressed before the alert opened is released to the app; one pressed under the alert
// is not, even when the alert is gone by its release.
TEST_F(AlertFlow, AReleaseBelongsToWhereItsPressWent) {
    backend.key("menu", KeyPhase::Down);
    showExit();
    backend.key("menu", KeyPhase::Up);
    ASSERT_EQ(appKeys.size(), 2u);
    EXPECT_EQ(appKeys[1].phase, KeyPhase::Up);

    appKeys.clear();
    backend.key("search", KeyPhase::Down);
    backend.dialogs().answer(1);
    backend.key("search", KeyPhase::Up);
    EXPECT_TRUE(appKeys.empty());
}

// A script may press a key under an alert and never release it: the key's next press shows
// that it was let go, so that press and its release both reach the app.
TEST_F(AlertFlow, APressUnderAnAlertWithoutItsReleaseDoesNotEatTheNextRelease) {
    showExit();
    backend.key("menu", KeyPhase::Down);
    backend.dialogs().answer(2);
    backend.pressKey("menu");
    ASSERT_EQ(appKeys.size(), 2u);
    EXPECT_EQ(appKeys[0].phase, KeyPhase::Down);
    EXPECT_EQ(appKeys[1].phase, KeyPhase::Up);

    appKeys.clear();
    showExit();
    backend.key("menu", KeyPhase::Down);
    backend.key("menu", KeyPhase::Down); // pressed twice under it: one release is owed
    backend.dialogs().answer(2);
    backend.key("menu", KeyPhase::Up);
    EXPECT_TRUE(appKeys.empty());
    backend.pressKey("menu");
    EXPECT_EQ(appKeys.size(), 2u);
}

TEST(FakeTextFieldAndWebView, TypedTextAndLoadedAddressesReachTheApp) {
    HeadlessBackend backend;
    auto field = backend.platform().dialogs.newTextField({100, 100, 500, 150});
    bool submitted = false;
    field->setOnSubmit([&] { submitted = true; });
    auto typed = backend.dialogs().activeTextField();
    ASSERT_TRUE(typed);
    typed->typeText("Привет");
    typed->submit();
    EXPECT_EQ(field->text(), "Привет");
    EXPECT_TRUE(submitted);
    field->remove();
    EXPECT_EQ(backend.dialogs().activeTextField(), nullptr);

    std::vector<std::string> addresses;
    auto view = backend.platform().dialogs.showWebView(
        {0, 0, 1280, 800}, "https://oauth.localhost/authorize",
        {.onAddress = [&](const std::string& a) { addresses.push_back(a); }, .onError = nullptr});
    auto fake = backend.dialogs().lastWebView();
    EXPECT_EQ(fake->firstAddress(), "https://oauth.localhost/authorize");
    fake->load("https://oauth.localhost/blank.html#access_token=abc");
    view->close();
    fake->load("https://oauth.localhost/after-close");
    ASSERT_EQ(addresses.size(), 1u) << "a closed view reports nothing";
    EXPECT_EQ(addresses[0], "https://oauth.localhost/blank.html#access_token=abc");
    EXPECT_EQ(fake->loaded().size(), 2u);
}
