// Sharing an episode to VK and Facebook: the addresses and encodings, the redirect checks, the
// message window, both clients against the recording fakes, and both end to end against the
// networks' stand-in over loopback.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <httplib.h>

#include "AppHarness.h"
#include "NetworksStandIn.h"
#include "StandInServer.h"
#include "outreach/SendWindow.h"
#include "outreach/Social.h"
#include "outreach/Vkontakte.h"
#include "platform/net/GraphFacebook.h"
#include "platform/net/PageLoader.h"
#include "screens/ScreensContext.h"
#include "screens/ShareWindow.h"
#include "shell/Texts.h"

namespace {

using lumetta::testing::AppHarness;
using lumetta::testing::HarnessOptions;
using platform::FacebookEvent;

// Has to be the id of an episode in the catalogue: shareText() dereferences what findEpisode()
// returns for it.
const char* const kEpisode = "laboratory_day";
// A sample token. Besides being granted and posted, it is searched for in the console lines, where
// it must not appear.
const char* const kToken = "533bacf01e11f55b536a565b57531ac114461ae8736d6506a3";

TEST(ResponseToTable, SplitsPairsWithoutDecoding) {
    struct Case {
        std::string text;
        std::map<std::string, std::string> table;
    };
    // A pair is cut at its first "=", so "b=2=3" gives "2=3", and "b=" keeps its key with an empty
    // value. Text without "=" gives no pair. Percent codes stay as they came.
    const Case cases[] = {
        {"access_token=abc&expires_in=86400&user_id=5", {{"access_token", "abc"}, {"expires_in", "86400"}, {"user_id", "5"}}},
        {"a=1", {{"a", "1"}}},
        {"a=x%20y&b=", {{"a", "x%20y"}, {"b", ""}}},
        {"a=1&b=2=3", {{"a", "1"}, {"b", "2=3"}}},
        {"no pairs here", {}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(lumetta::responseToTable(c.text, "=", "&"), c.table) << c.text;
}

TEST(VkEncode, KeepsOnlyLettersDigitsAndUnderscore) {
    EXPECT_EQ(lumetta::vkEncode("Hi_9"), "Hi_9");
    // Stricter than the usual URL encoding, which leaves "-", "." and "~" as they are. A space
    // becomes %20, not "+".
    EXPECT_EQ(lumetta::vkEncode("a b-c.~"), "a%20b%2Dc%2E%7E");
    // The encoding works on UTF-8 bytes, so one Cyrillic letter gives two codes.
    EXPECT_EQ(lumetta::vkEncode("\n\nЯ"), "%0A%0A%D0%AF");
    EXPECT_EQ(lumetta::vkEncode("&=?#%"), "%26%3D%3F%23%25");
}

TEST(VkAddresses, KeepTheirQueryOrder) {
    const lumetta::VkAddresses vk{"https://api.vk.com"};
    // The whole address is compared as text, so a change in the order of the parameters shows.
    EXPECT_EQ(vk.authorize("4718203", "s1"),
              "https://api.vk.com/oauth/authorize?client_id=4718203&scope=wall,photos&redirect_uri=https://api.vk.com/"
              "blank.html&display=touch&response_type=token&state=s1");
    // wallPost() expects a message that is already encoded: "m%20x" goes in as it is, and encoding
    // it again would give "m%2520x".
    EXPECT_EQ(vk.wallPost("5", "tok", "m%20x", "https://store/details?id=com.quillaby.lumetta"),
              "https://api.vk.com/method/wall.post?owner_id=5&access_token=tok&message=m%20x&attachment=https://store/"
              "details?id=com.quillaby.lumetta");
}

TEST(SendWindowGeometry, CutsTheAreasByThePicturesProportions) {
    // A picture 365 wide and 324 high, with its corner at (100, 50). The odd corner makes an area
    // that forgets the window's own position fail.
    const auto g = lumetta::sendWindowGeometry(100, 50, 365, 324);
    // About 0.888. Heights are scaled by this ratio while widths and offsets are plain units, so
    // the field is 332 wide and 217 × 0.888 ≈ 192.6 high.
    const double hUnit = 324.0 / 365;
    EXPECT_DOUBLE_EQ(g.field.width(), 332);
    EXPECT_DOUBLE_EQ(g.field.height(), 217 * hUnit);
    // Centred: (365 − 332) / 2 = 16.5 from the left edge, so 116.5.
    EXPECT_DOUBLE_EQ(g.field.xMin, 100 + (365 - 332) / 2.0);
    EXPECT_DOUBLE_EQ(g.field.yMin, 50 + 68);
    EXPECT_DOUBLE_EQ(g.closeArea.xMin, 130);
    EXPECT_DOUBLE_EQ(g.closeArea.yMin, 66);
    EXPECT_DOUBLE_EQ(g.closeArea.width(), 40);
    EXPECT_DOUBLE_EQ(g.closeArea.height(), 30 * hUnit);
    EXPECT_DOUBLE_EQ(g.sendArea.width(), 190);
    EXPECT_DOUBLE_EQ(g.sendArea.height(), 43 * hUnit);
    EXPECT_DOUBLE_EQ(g.sendArea.xMin, 100 + (365 - 190) / 2.0);
    // The send area is placed from the bottom edge, 21 above it, at 353; its height therefore
    // grows upwards.
    EXPECT_DOUBLE_EQ(g.sendArea.yMax, 50 + 324 - 21);
}

class ShareTest : public ::testing::Test {
public:
    // A device by default, since sharing does nothing in the simulator.
    explicit ShareTest(HarnessOptions options = {.simulator = false}) : app(std::move(options)) {}
    void SetUp() override {
        // Each share asks this address first and goes on only if it answers. A test that needs no
        // connection, or a slow one, registers another answer over this one.
        app.fakeHttp().answer(settings().probeLink, {.status = 204});
        app.start();
        app.advance(1100);
        while (app.openAlert()) app.dismissAlert();
        // A share needs a current episode; without one make_share() does nothing, not even the
        // probe.
        app.ctx().current_id = kEpisode;
    }
    const lumetta::Settings& settings() { return app.ctx().settings; }
    std::string text(const char* table, int n) { return app.ctx().T->text(table, "ru", n); }
    // The text that the app adds after the user's words. VK gets it joined to the message,
    // Facebook as a separate parameter. The two leading line breaks stay even when nothing was
    // typed.
    std::string shareText() {
        return "\n\n" + text("m_share", 1) + app.ctx().findEpisode(kEpisode)->header + text("m_share", 2);
    }
    // Through the share window's button, as the user does.
    void share(const char* network) {
        app.advance(700); // whatever window was closing is gone
        app.ctx().shareWindow->open();
        // The window must have finished opening before its buttons are tapped.
        app.advance(700);
        ASSERT_TRUE(app.tap(network));
        app.advance(20); // the probe's answer
    }
    // The last web view made, which may be closed already; tests use it to check that a view did
    // close.
    std::shared_ptr<platform::headless::FakeWebView> webView() { return app.backend().dialogs().lastWebView(); }
    // Null once the message window has sent its text or has been replaced.
    std::shared_ptr<platform::headless::FakeTextField> field() { return app.backend().dialogs().activeTextField(); }
    std::string redirect() { return settings().vkBase() + "/blank.html"; }
    // Reads the state back out of the authorize address. It is made anew for each request, so a
    // test cannot know it beforehand.
    std::string stateSent() {
        const auto first = webView()->firstAddress();
        return lumetta::responseToTable(first.substr(first.find('?') + 1), "=", "&")["state"];
    }
    // The address VK redirects to after the user agrees. The token stands in the fragment, after
    // "#".
    std::string grant(const std::string& state) {
        return redirect() + "#access_token=" + kToken + "&expires_in=86400&user_id=77&state=" + state;
    }
    bool windowShown() { return static_cast<bool>(app.find("share_window")); }

    AppHarness app;
};

TEST_F(ShareTest, NothingHappensInTheSimulatorOrWithoutAnEpisode) {
    for (int variant = 0; variant < 2; ++variant) {
        // The simulator flag is switched on after the start, and the fixture's app is used for
        // both variants.
        if (variant == 0) app.ctx().simulator = true;
        else app.ctx().current_id.reset();
        app.ctx().shareWindow->open();
        app.advance(700);
        // Called directly, to test the guard in the client itself and not the button.
        app.ctx().social->make_share("vk");
        app.advance(20);
        EXPECT_TRUE(app.fakeHttp().requestsTo(settings().probeLink).empty());
        EXPECT_TRUE(app.backend().dialogs().webViews().empty());
        ASSERT_TRUE(app.ctx().shareWindow->group());
        EXPECT_DOUBLE_EQ(app.ctx().shareWindow->group()->alpha(), 1) << "the share window stays open";
        // Both conditions are put back, so that the second variant has a single cause.
        app.ctx().simulator = false;
        app.ctx().current_id = kEpisode;
    }
}

TEST_F(ShareTest, WithoutAConnectionTheAlertSaysSoAndNoWindowOpens) {
    // Replaces the answer from SetUp() for the same address.
    app.fakeHttp().answer(settings().probeLink, {.networkError = true});
    share("vk");
    const auto alert = app.openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), text("m_alerts", 18));
    EXPECT_EQ(alert->message(), text("m_alerts", 19));
    EXPECT_TRUE(app.backend().dialogs().webViews().empty());
    // Either the window is gone or it has begun to fade; which of the two depends on how far the
    // clock has run.
    EXPECT_TRUE(app.ctx().shareWindow->group() == nullptr || app.ctx().shareWindow->group()->alpha() < 1)
        << "the share window closed first";
}

TEST_F(ShareTest, AnEpisodeGoneMeanwhileEndsTheShareSilently) {
    // The delay leaves time to empty the catalogue between the tap and the probe's answer.
    app.fakeHttp().answer(settings().probeLink, {.status = 200, .delayMs = 100});
    app.ctx().shareWindow->open();
    app.advance(700);
    ASSERT_TRUE(app.tap("vk"));
    // The id in current_id still names the episode, but the lookup after the probe no longer finds
    // it.
    app.ctx().mediaStash->clear();
    app.advance(200);
    EXPECT_TRUE(app.backend().dialogs().webViews().empty());
    EXPECT_FALSE(app.openAlert());
}

TEST_F(ShareTest, VkOpensTheAuthorizePageWithAFreshState) {
    share("vk");
    ASSERT_TRUE(webView());
    const auto state = stateSent();
    EXPECT_EQ(state.size(), 32u);
    EXPECT_EQ(webView()->firstAddress(), lumetta::VkAddresses{settings().vkBase()}.authorize(settings().vkAppId, state));
    EXPECT_DOUBLE_EQ(webView()->rect().width(), 1280);
    EXPECT_DOUBLE_EQ(webView()->rect().height(), 800);
    EXPECT_TRUE(app.containsText(R"("Share to vk":1)")) << "the share is counted";

    // A refusal ends the first share, so that the second opens a new view with a new state.
    webView()->load(redirect() + "#error=access_denied");
    app.ctx().current_id = kEpisode;
    share("vk");
    EXPECT_NE(stateSent(), state) << "every authorize request has its own state";
}

TEST_F(ShareTest, OnlyTheRedirectPageWithTheStateSentGivesTheToken) {
    struct Case {
        const char* what;
        // A function and not a string, because the address has to contain the state, which exists
        // only once the view has opened.
        std::function<std::string(ShareTest&, const std::string& state)> address;
        bool window;
        // Whether the view stays open. Even an answer that gives no token closes it; it stays open
        // only for an address that is no final answer.
        bool viewOpen;
        // Null where the test does not look for a console line.
        const char* line;
    };
    // A token counts only if the page is the redirect page itself, the token is in the fragment
    // and the state, in the fragment too, is the one sent. Failing one of these closes the view
    // and opens no message window. A refusal or a cancel closes it too, while the login page and
    // an address with user_id but no token leave it open.
    const Case cases[] = {
        {"the redirect", [](ShareTest& t, const std::string& s) { return t.grant(s); }, true, false, nullptr},
        {"keys before the token are ignored",
         [](ShareTest& t, const std::string& s) {
             // The same key stands before and after the token, with different values.
             return t.redirect() + "#user_id=1&access_token=" + kToken + "&user_id=77&state=" + s;
         },
         true, false, nullptr},
        {"another host",
         [](ShareTest&, const std::string& s) {
             // The state is right here and only the host is wrong, so this case rests on the check
             // of the address.
             return "https://evil.example/blank.html#access_token=x&user_id=77&state=" + s;
         },
         false, false, "токен не принят"},
        {"a page that only begins like it",
         [](ShareTest& t, const std::string& s) { return t.redirect() + ".evil/#access_token=x&user_id=77&state=" + s; },
         false, false, "токен не принят"},
        {"a wrong state", [](ShareTest& t, const std::string&) { return t.grant("0123"); }, false, false, "[VK] ответ с чужим state: токен не принят"},
        {"no state", [](ShareTest& t, const std::string&) { return t.redirect() + "#access_token=x&user_id=77"; }, false, false, "[VK] ответ с чужим state: токен не принят"},
        {"the token in the query",
         [](ShareTest& t, const std::string& s) { return t.redirect() + "?access_token=x&user_id=77&state=" + s; },
         false, false, "[VK] токен не во фрагменте адреса: токен не принят"},
        {"a token in the query before the fragment's",
         [](ShareTest& t, const std::string& s) {
             // The fragment alone would be accepted; the token in the query before it spoils the
             // whole address.
             return t.redirect() + "?access_token=x#access_token=y&user_id=77&state=" + s;
         },
         false, false, "[VK] токен не во фрагменте адреса: токен не принят"},
        {"the state in the query, the token in the fragment",
         [](ShareTest& t, const std::string& s) { return t.redirect() + "?state=" + s + "#access_token=x&user_id=77"; },
         false, false, "[VK] ответ с чужим state: токен не принят"},
        {"refused", [](ShareTest& t, const std::string& s) { return t.redirect() + "#error=access_denied&state=" + s; }, false, false, nullptr},
        {"cancelled", [](ShareTest&, const std::string&) { return std::string("https://oauth.example/cancel"); }, false, false, nullptr},
        {"user_id without a token", [](ShareTest& t, const std::string&) { return t.redirect() + "#user_id=77"; }, false, true, nullptr},
        {"the login page", [](ShareTest&, const std::string&) { return std::string("https://oauth.example/login"); }, false, true, nullptr},
    };
    for (const auto& c : cases) {
        app.ctx().current_id = kEpisode;
        share("vk");
        auto view = webView();
        ASSERT_TRUE(view) << c.what;
        // Shows that the previous case was tidied up, as a window left open would make this one
        // pass or fail for the wrong reason.
        ASSERT_FALSE(windowShown()) << "before " << c.what;
        view->load(c.address(*this, stateSent()));
        EXPECT_EQ(windowShown(), c.window) << c.what;
        EXPECT_EQ(view->isOpen(), c.viewOpen) << c.what;
        if (c.line) {
            EXPECT_TRUE(app.containsText(c.line)) << c.what;
        }
        // Tidy up for the next case: close any window, any view.
        if (windowShown()) {
            app.advance(1000); // faded in: the areas take touches
            ASSERT_TRUE(app.backend().touch("share_close", platform::TouchPhase::Ended));
            app.advance(700);
        }
        // Some cases leave their view open on purpose, and the next share needs a new one.
        view->close();
    }
    // Runs after all the cases, so it covers accepted and rejected answers alike.
    for (const auto& line : app.consoleLines()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST_F(ShareTest, AWebViewErrorClosesItWithoutAMessage) {
    share("vk");
    // A loading error ends the share like a cancel: the view closes, and neither a message window
    // nor an alert follows.
    webView()->fail(-1, "offline");
    EXPECT_FALSE(webView()->isOpen());
    EXPECT_FALSE(windowShown());
    EXPECT_FALSE(app.openAlert());
}

TEST_F(ShareTest, VkPostsTheEncodedMessageAndConfirmsAtOnce) {
    // The empty text is a case of its own: the post is sent all the same, with only the app's text
    // in it.
    for (const std::string& typed : {std::string("Смотрите все!"), std::string()}) {
        app.ctx().current_id = kEpisode;
        share("vk");
        webView()->load(grant(stateSent()));
        app.advance(1000);
        ASSERT_TRUE(windowShown());
        ASSERT_TRUE(field());
        field()->typeText(typed);
        // The fake matches the exact address, so a wrong order or encoding shows as no request at
        // all. The user id 77 is the one given by grant().
        const std::string url = lumetta::VkAddresses{settings().vkBase()}.wallPost(
            "77", kToken, lumetta::vkEncode(typed + shareText()), settings().storeLink);
        // Registered before the touch, because the post goes out at once. The 100 ms delay keeps
        // the answer back until the alert has been checked.
        app.fakeHttp().answer(url, {.status = 200, .body = R"({"response":{"post_id":9}})", .delayMs = 100});
        // Sending reacts to the beginning of a touch, while closing reacts to its end.
        ASSERT_TRUE(app.backend().touch("share_send", platform::TouchPhase::Began));

        const auto sent = app.fakeHttp().requestsTo(url);
        ASSERT_EQ(sent.size(), 1u) << "typed: " << typed;
        EXPECT_EQ(sent[0].request.method, "POST");
        // All parameters travel in the address, so the body is empty.
        EXPECT_EQ(sent[0].request.body, "");
        if (typed.empty()) {
            EXPECT_NE(url.find("&message=%0A%0A"), std::string::npos);
        }
        const auto alert = app.openAlert();
        ASSERT_TRUE(alert) << "before the answer";
        EXPECT_EQ(alert->title(), text("m_share", 3));
        EXPECT_EQ(alert->message(), text("m_share", 4));
        EXPECT_TRUE(field() == nullptr) << "the field goes at once";
        // Enough for both the window's fade and the delayed answer.
        app.advance(700);
        EXPECT_FALSE(windowShown());
        EXPECT_TRUE(app.containsLine(R"(RESPONSE: {"response":{"post_id":9}})"));
        // Closes the confirmation, so that the next round starts without an open alert.
        app.answerAlert(1);
    }
}

TEST_F(ShareTest, AFailedOrRefusedPostIsOnlyAConsoleLine) {
    struct Case {
        platform::headless::FakeAnswer answer;
        std::string line;
    };
    // VK reports its own errors with status 200, so the second case counts as an answer and is
    // printed whole. In the third the answer repeats the token, which is printed as "…".
    const Case cases[] = {
        {{.networkError = true}, "Network error!"},
        {{.status = 200, .body = R"({"error":{"error_code":5,"error_msg":"User authorization failed: expired"}})"},
         R"(RESPONSE: {"error":{"error_code":5,"error_msg":"User authorization failed: expired"}})"},
        {{.status = 200, .body = std::string(R"({"echo":")") + kToken + R"("})"}, R"(RESPONSE: {"echo":"…"})"},
    };
    for (const auto& c : cases) {
        app.ctx().current_id = kEpisode;
        // Matches by a part of the address because the full one contains the message. Returning
        // nullopt leaves other requests, the probe among them, to their registered answers.
        app.fakeHttp().setHandler([&](const platform::HttpRequest& r) -> std::optional<platform::headless::FakeAnswer> {
            if (r.url.find("/method/wall.post") != std::string::npos) return c.answer;
            return std::nullopt;
        });
        share("vk");
        webView()->load(grant(stateSent()));
        app.advance(1000);
        ASSERT_TRUE(app.backend().touch("share_send", platform::TouchPhase::Began));
        app.advance(20);
        EXPECT_TRUE(app.containsLine(c.line)) << c.line;
        // The confirmation shows even when the post failed, since it does not wait for the answer.
        ASSERT_TRUE(app.openAlert());
        app.answerAlert(1);
        app.advance(700);
    }
    for (const auto& line : app.consoleLines()) EXPECT_EQ(line.find(kToken), std::string::npos) << line;
}

TEST_F(ShareTest, TheWindowClosesFromItsBackdropAndCloseAreaButNotFromItsPicture) {
    struct Case {
        const char* target;
        platform::TouchPhase phase;
        bool closes;
    };
    // Closing happens at the end of a touch, so a touch that begins on the backdrop or the cross
    // does nothing yet. The picture takes touches without closing, and the send area ignores the
    // end of one.
    const Case cases[] = {
        {"share_window", platform::TouchPhase::Ended, false},
        {"share_backdrop", platform::TouchPhase::Began, false},
        {"share_backdrop", platform::TouchPhase::Ended, true},
        {"share_close", platform::TouchPhase::Began, false},
        {"share_close", platform::TouchPhase::Ended, true},
        {"share_send", platform::TouchPhase::Ended, false},
    };
    for (const auto& c : cases) {
        app.ctx().current_id = kEpisode;
        share("vk");
        webView()->load(grant(stateSent()));
        app.advance(1000);
        ASSERT_TRUE(windowShown());
        // The probe has been requested already, so the count is compared before and after rather
        // than with zero.
        const auto requestsBefore = app.fakeHttp().requests().size();
        ASSERT_TRUE(app.backend().touch(c.target, c.phase)) << c.target;
        app.advance(700);
        EXPECT_EQ(!windowShown(), c.closes) << c.target;
        EXPECT_EQ(app.fakeHttp().requests().size(), requestsBefore) << "nothing is sent";
        // The cases that keep the window open close it here, before the next share.
        if (windowShown()) {
            app.backend().touch("share_backdrop", platform::TouchPhase::Ended);
            app.advance(700);
        }
    }
}

// A window on its way out takes no taps: the first tap on the screen after "vk" or "fb" in the
// share window, or after sending or closing the message window, reaches the screen, where the
// fading dimmer or backdrop once took it (the backdrop without a line).
TEST_F(ShareTest, AClosingWindowLetsTheNextTapThroughToTheScreen) {
    struct Case {
        const char* how;
        const char* target; // null: the share window's "vk" itself
        platform::TouchPhase phase;
    };
    const Case cases[] = {
        {"the share window after vk", nullptr, platform::TouchPhase::Ended},
        {"sent", "share_send", platform::TouchPhase::Began},
        {"closed by its cross", "share_close", platform::TouchPhase::Ended},
        {"closed by its backdrop", "share_backdrop", platform::TouchPhase::Ended},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        app.ctx().current_id = kEpisode;
        share("vk");
        if (c.target) {
            webView()->load(grant(stateSent()));
            app.advance(1000);
            ASSERT_TRUE(windowShown());
            ASSERT_TRUE(app.backend().touch(c.target, c.phase));
            // One short step into the fade: the window is closing but still there, which is when
            // the next tap matters.
            app.advance(20);
            // Sending also raises the confirmation alert. It is modal and would take the tap meant
            // for the screen.
            if (app.openAlert()) app.answerAlert(1);
            app.advance(20);
            ASSERT_TRUE(windowShown()) << "still fading out";
        } else {
            ASSERT_TRUE(app.find("social_group")) << "still fading out";
        }
        // Earlier rounds have left the same line, so an increase by one is what counts.
        const auto before = app.countLines("pressed: open_settings");
        ASSERT_TRUE(app.tap("open_settings"));
        EXPECT_EQ(app.countLines("pressed: open_settings"), before + 1);
        app.advance(1000);
        app.key("menu"); // closes the settings window again
        app.advance(1100);
    }
}

// The message window lives above the screens and outlives a screen change; its fade-in must too,
// or a screen change or a screen's twenty-minute reset in its first second leaves the window
// dimmed for good.
TEST_F(ShareTest, TheMessageWindowFadesInWholeThroughAScreenChangeOrAReset) {
    struct Case {
        const char* what;
        bool reset; // else a screen change
    };
    for (const Case c : {Case{"a screen change", false}, Case{"the home screen's reset", true}}) {
        SCOPED_TRACE(c.what);
        app.ctx().dispatcher->startMainPage(); // the home screen's tick starts now
        // share() takes 1420 ms to the window: the reset comes 150 ms into its fade-in.
        if (c.reset) app.advance(1201 * 1000.0 - 1420 - 150);
        // In the reset case the clock is at 1,201,000 − 1,420 − 150 = 1,199,430 ms here. The 1,420
        // ms are share()'s own waits, 700 + 700 + 20, so the window opens at 1,200,850 and the
        // reset falls at 1,201,000, inside the 300 ms advanced below.
        app.ctx().current_id = kEpisode;
        share("vk");
        webView()->load(grant(stateSent()));
        app.advance(300); // the window has faded in a third of the way
        // The change of screen comes in the middle of the fade, like the reset in the other case.
        if (!c.reset) app.ctx().dispatcher->rebuild("store");
        app.advance(1000);
        auto window = app.find("share_message_window");
        ASSERT_TRUE(window);
        // Long after the fade should have ended; had it been stopped with the screen, the window
        // would have kept a value below 1.
        EXPECT_DOUBLE_EQ(window->alpha(), 1);
        app.backend().touch("share_backdrop", platform::TouchPhase::Ended);
        app.advance(700);
    }
}

TEST_F(ShareTest, FacebookLogsInPostsConfirmsAndLogsOut) {
    share("fb");
    auto& fb = app.backend().facebook();
    ASSERT_EQ(fb.logins().size(), 1u);
    EXPECT_EQ(fb.logins()[0].appId, settings().facebookAppId);
    EXPECT_EQ(fb.logins()[0].permissions, std::vector<std::string>{"publish_stream"});
    EXPECT_TRUE(app.containsLine(settings().facebookAppId));

    // The client stays ready after a failed login, so the successful one sent next still opens the
    // window.
    fb.send({.type = FacebookEvent::Type::Login, .isError = true});
    EXPECT_FALSE(windowShown()) << "a cancelled login opens nothing";
    fb.send({.type = FacebookEvent::Type::Login});
    app.advance(700);
    ASSERT_TRUE(windowShown());
    field()->typeText("");
    ASSERT_TRUE(app.backend().touch("share_send", platform::TouchPhase::Began));
    // There are two logins for each share: the first opens the message window and the second comes
    // before the post. The request waits for the second one's event.
    ASSERT_EQ(fb.logins().size(), 2u) << "the post logs in again";
    EXPECT_TRUE(fb.requests().empty());

    fb.send({.type = FacebookEvent::Type::Login});
    ASSERT_EQ(fb.requests().size(), 1u);
    EXPECT_EQ(fb.requests()[0].path, "me/feed");
    EXPECT_EQ(fb.requests()[0].method, "POST");
    // The user's words and the app's text go as separate parameters, unencoded, where VK gets one
    // joined and encoded message.
    EXPECT_EQ(fb.requests()[0].params,
              (std::map<std::string, std::string>{{"message", ""}, {"name", shareText()}, {"link", settings().storeLink}}));
    // The alert comes with the request, before the network has answered it.
    ASSERT_TRUE(app.openAlert());
    EXPECT_EQ(app.openAlert()->title(), text("m_share", 3));
    EXPECT_EQ(fb.logouts(), 0);
    // A failed request is used on purpose: the logout must follow an error as well as a success.
    fb.send({.type = FacebookEvent::Type::Request, .isError = true, .response = "failed"});
    EXPECT_EQ(fb.logouts(), 1) << "whatever the request's outcome";
    fb.send({.type = FacebookEvent::Type::Logout});
    app.advance(700);
    EXPECT_FALSE(windowShown());
}

TEST_F(ShareTest, AWindowWhoseShareIsReplacedGoesAtOnce) {
    share("vk");
    webView()->load(grant(stateSent()));
    app.advance(1000);
    ASSERT_TRUE(windowShown());
    // A new share, say from a key that reached the share window beneath, replaces the client.
    app.ctx().social->make_share("fb");
    // Far shorter than a fade, so a window that only began to close would still be found below.
    app.advance(20);
    EXPECT_FALSE(windowShown());
    EXPECT_FALSE(app.find("share_backdrop")) << "no dimmer is left that nothing removes";
    EXPECT_TRUE(field() == nullptr);
}

// Both networks for real: the stand-in on a free loopback port, the real HTTP client, the web
// view loaded through it and Facebook through the Graph client.
class StandInTest : public ShareTest {
public:
    // The settings are built before the base class and its app exist, which is why
    // standInSettings() is static. It reads s_port, so the port has to be set before a fixture is
    // constructed.
    StandInTest() : ShareTest({.simulator = false, .realHttp = true, .settings = standInSettings()}) {}
    static lumetta::Settings standInSettings() {
        auto s = lumetta::Settings::load(AppHarness::resourcesDir() + "/settings.json").value();
        s.vkApiBase = base() + "/vk";
        s.facebookGraphBase = base() + "/facebook";
        s.probeLink = base() + "/vk/blank.html";
        return s;
    }
    static std::string base() { return "http://127.0.0.1:" + std::to_string(s_port); }

    // Moves the virtual clock and real time together: each round advances 17 ms and then sleeps
    // for 2 ms, so that the server's threads can answer. It returns as soon as nothing is in
    // flight and otherwise gives up without an error after 300 rounds, about 5 s of virtual time;
    // the caller has to check the outcome.
    void pump() {
        for (int i = 0; i < 300; ++i) {
            app.advance(17);
            closeUpdateAlert();
            if (app.net().inFlight() == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // On a slow machine the waits above can carry the clock past the catalogue update at 3 s,
    // whose alert (there is no catalogue server here) is modal and would swallow the next touch.
    void closeUpdateAlert() {
        auto& dialogs = app.backend().dialogs();
        while (auto alert = dialogs.openAlert()) {
            // Stops at an alert with another title, which may be the one a test is waiting for.
            if (alert->title() != "Обновление") return;
            dialogs.dismissOpenAlert();
        }
    }
    void load(const std::shared_ptr<platform::headless::FakeWebView>& view) {
        // The callbacks hold the view weakly, so the loader does not keep it alive and does
        // nothing once it is gone. The last callback tells the loader whether the view is still
        // open.
        std::weak_ptr<platform::headless::FakeWebView> weak = view;
        m_page = platform::net::PageLoader::start(
            app.net(), view->firstAddress(),
            {.onAddress = [weak](const std::string& a) { if (auto v = weak.lock()) v->load(a); },
             .onError = [weak](int c, const std::string& m) { if (auto v = weak.lock()) v->fail(c, m); }},
            [weak] { auto v = weak.lock(); return v && v->isOpen(); });
        // Pumped twice, because pump() returns at the first moment with nothing in flight and a
        // further request may follow.
        pump();
        pump();
    }

    // Static because the settings need it before an object exists; each test sets it to the port
    // its own server got.
    static inline int s_port = 0;
    // Keeps the loader for as long as the fixture, beyond the end of load().
    std::shared_ptr<platform::net::PageLoader> m_page;
};

// The order of the members matters: the server is given a reference to standIn, which is therefore
// built first and destroyed last.
struct RunningStandIn {
    explicit RunningStandIn(lumetta::networks::StandInOptions options) : standIn(options), server(standIn) {}
    lumetta::networks::NetworksStandIn standIn;
    lumetta::networks::StandInServer server;
};

TEST(SocialAgainstTheStandIn, VkSharesEndToEndAndRefusalsOpenNothing) {
    struct Case {
        const char* what;
        lumetta::networks::StandInOptions options;
        bool window;
        // Null for the refused share, whose round ends before the response is looked for.
        const char* response;
    };
    // With a lifetime of 0 the token is granted but already expired: the message window opens as
    // usual, and only the post is refused, with error code 5.
    const Case cases[] = {
        {"granted", {}, true, R"(RESPONSE: {"response":{"post_id":1}})"},
        {"refused", {.refuseVk = true}, false, nullptr},
        {"expired token", {.tokenLifetimeSeconds = 0}, true, "RESPONSE: {\"error\":{\"error_code\":5"},
    };
    for (const auto& c : cases) {
        RunningStandIn running(c.options);
        // Port 0 lets the system choose a free one, which start() returns.
        const auto port = running.server.start("127.0.0.1", 0);
        ASSERT_TRUE(port) << c.what;
        // The fixture is abstract until TestBody() is defined. This empty one allows a fixture to
        // be made inside a loop, once the port is known; GoogleTest does not run it, so SetUp() is
        // called by hand.
        struct Run : StandInTest {
            void TestBody() override {}
        };
        // Must come before Run is constructed, because its settings are built from the port.
        StandInTest::s_port = *port;
        Run run;
        run.SetUp();
        run.share("vk");
        // share() waits only 20 ms of virtual time, which suits the fake probe; the real one needs
        // pump().
        run.pump();
        ASSERT_TRUE(run.webView()) << c.what;
        run.load(run.webView());
        run.app.advance(1000);
        EXPECT_EQ(run.windowShown(), c.window) << c.what;
        EXPECT_FALSE(run.webView()->isOpen()) << c.what;
        if (!c.window) {
            EXPECT_TRUE(running.standIn.vkPosts().empty());
            // Without a message window there is nothing to type into or to send.
            continue;
        }
        run.field()->typeText("Смотрите!");
        run.closeUpdateAlert();
        ASSERT_TRUE(run.app.backend().touch("share_send", platform::TouchPhase::Began));
        // The post follows the connectivity probe, with frames between them in which nothing is
        // in flight; a loaded machine can land pump() in such a gap.
        for (int i = 0; i < 60 && !run.app.containsText(c.response); ++i) run.pump();
        EXPECT_TRUE(run.app.containsText(c.response)) << c.what;
        const auto posts = running.standIn.vkPosts();
        if (c.options.tokenLifetimeSeconds == 0) {
            EXPECT_TRUE(posts.empty());
        } else {
            ASSERT_EQ(posts.size(), 1u);
            // The server sees the message decoded, so equality here tests the encoding over a real
            // request.
            EXPECT_EQ(posts[0]["message"], "Смотрите!" + run.shareText());
            EXPECT_EQ(posts[0]["attachment"], run.settings().storeLink);
        }
        for (const auto& line : run.app.consoleLines()) EXPECT_EQ(line.find("access_token="), std::string::npos) << line;
    }
}

TEST(SocialAgainstTheStandIn, GraphFacebookLogsInPostsAndLogsOut) {
    for (const bool refuse : {false, true}) {
        RunningStandIn running({.refuseFacebook = refuse});
        const auto port = running.server.start("127.0.0.1", 0);
        ASSERT_TRUE(port);
        // Only the harness's network and clock are used; the Facebook client below is made by the
        // test and not by the app.
        AppHarness app({.realHttp = true});
        app.start();
        platform::net::GraphFacebook fb(app.net(), "http://127.0.0.1:" + std::to_string(*port) + "/facebook");
        std::vector<FacebookEvent> events;
        const auto pump = [&] {
            // Looks at inFlight() before each step, so it returns at once when nothing was sent.
            for (int i = 0; i < 300 && app.net().inFlight() > 0; ++i) {
                app.advance(17);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        };
        // The callback given at login also receives the events of later requests, so the whole
        // exchange collects in one list.
        fb.login("536120984417702", {"publish_stream"}, [&](const FacebookEvent& e) { events.push_back(e); });
        pump();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, FacebookEvent::Type::Login);
        EXPECT_EQ(events[0].isError, refuse);
        EXPECT_EQ(events[0].response.find("access_token"), std::string::npos) << "the session stays in the client";
        // After a refused login the client has no session, and the request has to end in an error
        // event without a post reaching the server.
        fb.request("me/feed", "POST", {{"message", "Привет"}, {"name", "\n\nтекст"}, {"link", "https://x/?id=a"}});
        pump();
        ASSERT_EQ(events.size(), 2u);
        EXPECT_EQ(events[1].type, FacebookEvent::Type::Request);
        EXPECT_EQ(events[1].isError, refuse) << "no session, no post";
        fb.logout();
        pump();
        fb.request("me/feed", "POST", {{"message", "again"}});
        pump();
        // Looks at the last event only, so it does not matter whether the logout added an event of
        // its own.
        EXPECT_TRUE(events.back().isError) << "logged out";
        const auto posts = running.standIn.facebookPosts();
        // At most one: the request after the logout must not have reached the wall, even in the
        // round where the login succeeded.
        ASSERT_EQ(posts.size(), refuse ? 0u : 1u);
        if (!refuse) {
            EXPECT_EQ(posts[0]["message"], "Привет");
            EXPECT_EQ(posts[0]["name"], "\n\nтекст");
            EXPECT_EQ(posts[0]["link"], "https://x/?id=a");
        }
    }
}

} // namespace

// An authorisation page of the tests' own that hands the token over in the redirect's query
// rather than its fragment, as a forged or broken page would: the app takes no token from it.
TEST(SocialAgainstAForgedRedirect, ATokenInTheQueryOpensNoWindowAndPostsNothing) {
    httplib::Server forged;
    // Atomic because the server's thread adds to it while the test's thread reads it.
    std::atomic<int> wallPosts{0};
    // Sends back the state it was given, so everything in the redirect is right except the place
    // of the token; the refusal can have no other cause.
    forged.Get("/vk/oauth/authorize", [](const httplib::Request& req, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/vk/blank.html?access_token=forged&user_id=77&state=" + req.get_param_value("state"));
    });
    forged.Get("/vk/blank.html", [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/html"); });
    // Would accept a post and count it, so that a post sent by mistake is noticed at the end.
    forged.Post("/vk/method/wall.post", [&](const httplib::Request&, httplib::Response& res) {
        ++wallPosts;
        res.set_content("{}", "application/json");
    });
    // Binding is separate from listening, so the port is known before the thread starts and before
    // Run builds its settings.
    const int port = forged.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    std::thread serving([&] { forged.listen_after_bind(); });
    struct Run : StandInTest {
        void TestBody() override {}
    };
    StandInTest::s_port = port;
    {
        // The inner block ends the app and its network client while the server is still running.
        Run run;
        run.SetUp();
        run.share("vk");
        run.pump();
        ASSERT_TRUE(run.webView());
        run.load(run.webView());
        run.app.advance(1000);
        EXPECT_FALSE(run.windowShown());
        EXPECT_FALSE(run.webView()->isOpen());
        EXPECT_TRUE(run.app.containsText("[VK] токен не во фрагменте адреса: токен не принят"));
    }
    // stop() makes listen_after_bind() return, and the thread can then be joined, which it must be
    // before it is destroyed. The count is read only after that, when no handler can still change
    // it.
    forged.stop();
    serving.join();
    EXPECT_EQ(wallPosts.load(), 0);
}
