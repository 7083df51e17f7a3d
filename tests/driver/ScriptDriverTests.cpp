// The script commands on the whole app: values a command refuses with "@ error", the
// calendar day a script sets, and the modality of an open alert as a script meets it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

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

} // namespace
