// The script commands on the whole app: values a command refuses with "@ error", the
// calendar day a script sets, and the modality of an open alert as a script meets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <unistd.h>

#include "driver/HeadlessSession.h"
#include "driver/ScriptDriver.h"
#include "shell/AppContext.h"

namespace {

namespace fs = std::filesystem;
using lumetta::driver::HeadlessSession;

class ScriptCommands : public ::testing::Test {
protected:
    ScriptCommands() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("driver-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "lumetta.settings") << "[]";
        lumetta::driver::Options options;
        options.dataDir = dir.string();
        options.resourcesDir = LUMETTA_TEST_RESOURCES;
        lumetta::Settings settings;
        settings.serverBase = "http://127.0.0.1:9"; // nothing listens: every request fails fast
        settings.probeLink = settings.serverBase + "/probe";
        session = std::make_unique<HeadlessSession>(options, settings, out);
        session->start();
        run("wait 1100");
    }
    ~ScriptCommands() override {
        session.reset();
        fs::remove_all(dir);
    }

    // Runs one line; true when it was carried out.
    bool run(const std::string& line) {
        bool quit = false;
        return lumetta::driver::runCommand(*session, line, out, quit);
    }
    bool printed(const std::string& text) const { return out.str().find(text) != std::string::npos; }

    fs::path dir;
    std::ostringstream out;
    std::unique_ptr<HeadlessSession> session;
};

TEST_F(ScriptCommands, NonFiniteFractionalOrRunawayValuesAreRefused) {
    struct Case {
        const char* line;
        const char* error;
    };
    const Case cases[] = {
        {"wait inf", "@ error wait:"},
        {"wait nan", "@ error wait:"},
        {"wait -5", "@ error wait:"},
        {"wait 1e300", "@ error wait:"},
        {"settle inf", "@ error settle:"},
        {"settle 1e9", "@ error settle:"},
        {"tapxy inf 10", "@ error tapxy:"},
        {"drag 0 0 nan 5", "@ error drag:"},
        {"alert 1.5", "@ error alert:"},
        {"alert 1e0", "@ error alert:"},
        {"alert 0", "@ error alert:"},
        {"alert 4", "@ error alert:"},
        {"date 2014-2-30", "@ error date:"},
        {"date 2015-2-29", "@ error date:"},
        {"date 2014-13-1", "@ error date:"},
        {"date 2014-02", "@ error date:"},
        {"date 2014-2-24x", "@ error date:"},
        {"date", "@ error date:"},
        {"resume now", "@ error resume:"},
    };
    for (const auto& c : cases) {
        session->backend().platform().dialogs.showAlert("Выход", "?", {"OK", "Отмена"}, nullptr);
        out.str("");
        EXPECT_FALSE(run(c.line)) << c.line;
        EXPECT_TRUE(printed(c.error)) << c.line << ": " << out.str();
        session->backend().dialogs().dismissOpenAlert();
    }
    EXPECT_TRUE(run("wait 0"));
    EXPECT_TRUE(run("wait 16.5"));
}

// The virtual clock a script has reached, frame by frame: the fixture's start and its 1100 ms.
TEST_F(ScriptCommands, ClockPrintsTheVirtualTime) {
    out.str("");
    ASSERT_TRUE(run("clock"));
    const double before = std::stod(out.str().substr(std::string("@ clock ").size()));
    ASSERT_TRUE(run("wait 1000"));
    out.str("");
    ASSERT_TRUE(run("clock"));
    EXPECT_EQ(out.str().rfind("@ clock ", 0), 0u) << out.str();
    EXPECT_NEAR(std::stod(out.str().substr(8)) - before, 1000, platform::kFrameMs);
    EXPECT_FALSE(run("clock now"));
}

TEST_F(ScriptCommands, DateSetsTheHeadlessCalendarDay) {
    struct Case {
        const char* line;
        platform::LocalDate date;
    };
    const Case cases[] = {{"date 2015-1-5", {2015, 1, 5}}, {"date 2016-02-29", {2016, 2, 29}}, {"date 2000-12-31", {2000, 12, 31}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(run(c.line)) << out.str();
        const auto d = session->backend().system().localDate();
        EXPECT_EQ(d.year, c.date.year) << c.line;
        EXPECT_EQ(d.month, c.date.month) << c.line;
        EXPECT_EQ(d.day, c.date.day) << c.line;
    }
}

// Under an open alert a script can only do what a user can: answer it or press back. Two
// "key search" presses give one exit alert, and a tap is refused instead of changing screen.
TEST_F(ScriptCommands, AnOpenAlertStopsTouchesAndKeysAsOnADevice) {
    ASSERT_TRUE(run("key search"));
    ASSERT_TRUE(run("key search"));
    EXPECT_EQ(session->backend().dialogs().alerts().size(), 1u);
    for (const char* line : {"tap store", "tapxy 100 100", "drag 0 0 100 100", "touch store began"}) {
        out.str("");
        EXPECT_FALSE(run(line)) << line;
        EXPECT_TRUE(printed("an alert is open")) << line;
    }
    EXPECT_TRUE(session->app().context().isMain);
    ASSERT_TRUE(run("alert 2"));
    EXPECT_TRUE(run("tap store"));
}

// A name may hold blanks: tap, press and dump take the rest of the line, touch all before its
// phase, the last word.
TEST_F(ScriptCommands, NamesWithBlanksReachTheirObject) {
    auto button = session->backend().display().newRect(100, 100);
    button->setName("episode 8 #-x");
    button->setPosition(300, 300);
    std::vector<std::string> phases;
    button->setTouchListener([&](const platform::TouchEvent& e) {
        phases.push_back(e.phase == platform::TouchPhase::Began ? "began" : e.phase == platform::TouchPhase::Ended ? "ended" : "other");
        return true;
    });
    session->backend().stage().root().insert(button);
    EXPECT_TRUE(run("touch episode 8 #-x began")) << out.str();
    EXPECT_TRUE(run("touch  episode 8 #-x   ended ")) << out.str();
    EXPECT_EQ(phases, (std::vector<std::string>{"began", "ended"}));
    EXPECT_TRUE(run("tap episode 8 #-x"));
    EXPECT_EQ(phases.size(), 4u);
    EXPECT_TRUE(run("dump episode 8 #-x"));

    out.str("");
    EXPECT_FALSE(run("touch episode 8 #-x pressed"));
    EXPECT_TRUE(printed("phase must be began, moved, ended or cancelled: pressed"));
    EXPECT_FALSE(run("touch began"));
    EXPECT_TRUE(printed("touch: expected NAME PHASE"));
}

// What the platform shows in front of the tree is in the dump, so a program writing a script as
// it goes can tell which command may come next.
TEST_F(ScriptCommands, TheDumpListsTheOpenAlertFieldAndVideo) {
    auto& b = session->backend();
    EXPECT_FALSE(run("dump alert"));
    b.platform().dialogs.showAlert("Выход", "Вы уверены?", {"OK", "Отмена"}, nullptr);
    auto field = b.platform().dialogs.newTextField({10, 20, 310, 60});
    field->setText("Привет");
    b.video().play("/films/ep.ru.mp4", [] {});
    out.str("");
    ASSERT_TRUE(run("dump"));
    const std::string line = out.str();
    ASSERT_EQ(line.rfind("@ dump ", 0), 0u) << line;
    const auto tree = nlohmann::json::parse(line.substr(7), nullptr, false);
    ASSERT_TRUE(tree.is_array());
    std::map<std::string, nlohmann::json> front;
    for (const auto& e : tree)
        if (e.value("kind", "") != "group" && e.value("depth", -1) == 0) front[e.value("kind", "")] = e;
    ASSERT_TRUE(front.count("alert") && front.count("textField") && front.count("video")) << line;
    EXPECT_EQ(front["alert"]["title"], "Выход");
    EXPECT_EQ(front["alert"]["buttons"], nlohmann::json::array({"OK", "Отмена"}));
    EXPECT_EQ(front["textField"]["text"], "Привет");
    EXPECT_EQ(front["textField"]["bounds"]["xMax"], 310);
    EXPECT_EQ(front["video"]["file"], "/films/ep.ru.mp4");
    for (const auto& [kind, e] : front) EXPECT_FALSE(e["touches"].get<bool>()) << kind;

    ASSERT_TRUE(run("alert 2"));
    field->remove();
    ASSERT_TRUE(run("video end"));
    out.str("");
    ASSERT_TRUE(run("dump"));
    for (const char* kind : {"\"alert\"", "\"textField\"", "\"video\""})
        EXPECT_FALSE(printed(std::string("\"kind\":") + kind)) << kind;
}

// With --seed every draw of the app repeats: two runs of one script on the same seed show the
// same figures, banner and fact at every step.
TEST(ScriptSeed, TheSameSeedAndScriptGiveTheSameScreens) {
    const auto runOnce = [](const std::string& name) {
        const fs::path dir = fs::temp_directory_path() / ("driver-seed-" + std::to_string(::getpid()) + "-" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::ofstream(dir / "lumetta.settings") << "[]";
        lumetta::driver::Options options;
        options.dataDir = dir.string();
        options.resourcesDir = LUMETTA_TEST_RESOURCES;
        options.seed = 1234;
        std::ostringstream out;
        std::vector<std::string> dumps;
        {
            HeadlessSession session(options, lumetta::Settings{}, out);
            session.net().setOffline(true); // refusals come in the next frame, not when a socket says
            session.start();
            std::istringstream script("wait 1100\ndump\ntap open_doYouKnow\nwait 1500\ndump\ntap dyk_tip\nwait 45000\ndump\n");
            lumetta::driver::runScript(session, script, out);
        }
        fs::remove_all(dir);
        std::istringstream lines(out.str());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("@ dump ", 0) == 0) dumps.push_back(line);
        return dumps;
    };
    const auto first = runOnce("a"), second = runOnce("b");
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first, second);
}

} // namespace
