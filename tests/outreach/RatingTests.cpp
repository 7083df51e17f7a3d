// The rating prompt over a run of starts in one documents directory, and the three answers of
// the feedback menu.
#include <gtest/gtest.h>

#include <filesystem>

#include <stdlib.h>

#include "AppHarness.h"
#include "outreach/Rating.h"
#include "shell/AppContext.h"
#include "shell/LocalFs.h"
#include "shell/Texts.h"

namespace {

using lumetta::Rating;
using lumetta::testing::AppHarness;
using lumetta::testing::HarnessOptions;

// startOnce() compares an alert's title with this literal to tell the rating prompt from other
// alerts. If the displayed title changes and this does not, startOnce() reports false at every
// start.
const char* const kTitle = "Нравится «Люметта»?";

// Owns a temporary directory for the length of a test, so that several harnesses, one after
// another, can read and write the same stored record. The constructor makes the directory and the
// destructor removes it with its contents.
class Documents {
public:
    Documents() {
        // mkdtemp() overwrites the six X characters in place, so it needs a writable string that
        // ends in them.
        std::string pattern = (std::filesystem::temp_directory_path() / "lumetta-rating-XXXXXX").string();
        // On failure mkdtemp() returns null and m_path stays empty.
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~Documents() {
        std::error_code ec;
        // The error_code overload reports a filesystem error in ec instead of throwing, because an
        // exception that leaves a destructor ends the program.
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// None leaves a shown prompt open, so that a test can look at it afterwards. Dismiss closes it
// without pressing a button, which the count treats differently from Decline.
enum class Answer { None, Agree, Decline, Dismiss };

// One row of a run of starts: whether the prompt is expected, and the answer given if it shows.
// The answer has no effect at a start without a prompt.
struct Start {
    bool prompt;
    Answer answer;
};

// One start of the app in `dir`: whether the prompt showed, answered as given.
bool startOnce(const std::string& dir, Answer answer, bool simulator = true, AppHarness** keep = nullptr) {
    // Static, so that the harness outlives the call and the pointer given through `keep` stays
    // usable. That pointer is good only until the next startOnce(), which replaces the harness.
    static std::unique_ptr<AppHarness> last;
    // The new harness is built first; the assignment then destroys the previous one, before
    // start() runs.
    last = std::make_unique<AppHarness>(HarnessOptions{.simulator = simulator, .documentsDir = dir});
    last->start();
    const auto alert = last->openAlert();
    const bool prompted = alert && alert->title() == kTitle;
    if (prompted) {
        // Buttons are numbered from 1 in the order they are displayed: 1 is «Оценить», 2 is
        // «Позже».
        if (answer == Answer::Agree) last->answerAlert(1);
        else if (answer == Answer::Decline) last->answerAlert(2);
        else if (answer == Answer::Dismiss) last->dismissAlert();
    }
    // Handed out whether or not the prompt showed; the ownership stays with `last`.
    if (keep) *keep = last.get();
    return prompted;
}

// Reads the record through a second harness on the same directory. That harness is never started,
// so looking at the count does not add to it. Missing or malformed content gives a discarded value
// rather than an exception.
nlohmann::json stored(const std::string& dir) {
    AppHarness reader({.documentsDir = dir});
    return nlohmann::json::parse(reader.readStoredFile(Rating::kFileName).value_or(""), nullptr, false);
}

TEST(RatingPrompt, FromTheFourthStartUntilTheUserAgrees) {
    Documents docs;
    // The count runs 1, 2, 3, 4 (prompt, back to 1), 2, 3, 4 (prompt, dismissed), 5 (prompt,
    // agreed), and then stays at 5 for the last two starts.
    const Start starts[] = {
        {false, Answer::None}, {false, Answer::None}, {false, Answer::None},
        {true, Answer::Decline},                       // count back to 1
        {false, Answer::None}, {false, Answer::None},
        {true, Answer::Dismiss},                       // no button: the count stays
        {true, Answer::Agree},
        {false, Answer::None}, {false, Answer::None},
    };
    int n = 0;
    for (const auto& s : starts) {
        ++n;
        EXPECT_EQ(startOnce(docs.path(), s.answer), s.prompt) << "start " << n;
    }
    const auto record = stored(docs.path());
    // A fresh record holds "0000" here, as ADamagedRecordStartsAfresh shows, so this value proves
    // that agreeing wrote a build.
    EXPECT_EQ(record["build"], "24.02.2014");
    EXPECT_EQ(record["iter"], 5) << "agreeing stops the count where it stood";
}

TEST(RatingPrompt, ShowsTheRateTextsAndSavesEachStep) {
    Documents docs;
    AppHarness* app = nullptr;
    for (int i = 0; i < 3; ++i) startOnce(docs.path(), Answer::None);
    // The answer is None so that the prompt is still open when its texts are read below. A true
    // result also means that openAlert() is not null.
    ASSERT_TRUE(startOnce(docs.path(), Answer::None, true, &app));
    const auto alert = app->openAlert();
    EXPECT_EQ(alert->message(), app->ctx().T->text("m_rate", "ru", 2));
    // The order matters as well as the words, since startOnce() answers by position.
    EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"Оценить", "Позже"}));
    EXPECT_TRUE(app->containsLine("Настройки успешно сохранены"));
}

TEST(RatingPrompt, ANewBuildAfterAgreeingPromptsAtItsFirstStart) {
    Documents docs;
    { AppHarness seed({.documentsDir = docs.path()}); seed.writeStoredFile(Rating::kFileName, R"({"build":"01.01.2013","iter":4})"); }
    // The seeding harness is gone by now. The stored 4 becomes 5, which is past the fourth start,
    // and the other build lifts the stop that agreeing had put on the prompt.
    EXPECT_TRUE(startOnce(docs.path(), Answer::None));
    EXPECT_EQ(stored(docs.path())["iter"], 5);
}

TEST(RatingPrompt, ADamagedRecordStartsAfresh) {
    // Three kinds of damage: text that is not JSON, an object whose values have the wrong types,
    // and JSON that is not an object.
    for (const char* content : {"{broken", R"({"build":7,"iter":"x"})", "[]"}) {
        // Each content gets its own directory, so a ".damaged" file from an earlier round cannot
        // satisfy the last check.
        Documents docs;
        { AppHarness seed({.documentsDir = docs.path()}); seed.writeStoredFile(Rating::kFileName, content); }
        EXPECT_FALSE(startOnce(docs.path(), Answer::None)) << content;
        // The whole object is compared: the count restarts at 0, this start makes it 1, and no
        // other key may appear.
        EXPECT_EQ(stored(docs.path()), (nlohmann::json{{"build", "0000"}, {"iter", 1}})) << content;
        AppHarness reader({.documentsDir = docs.path()});
        EXPECT_EQ(reader.readStoredFile(std::string(Rating::kFileName) + ".damaged"), content) << "kept aside";
    }
}

// A stored count is brought into 0 to a million before the start adds one to it: nothing
// overflows, nothing is cut to another number, and a huge count still prompts.
TEST(RatingPrompt, AStoredCountOutOfRangeIsClampedBeforeItIsCounted) {
    struct Case {
        // Kept as text and pasted unquoted into the JSON, because some of these values fit no int.
        const char* iter;
        int storedAfter;
        bool prompt;
    };
    // Too large a value becomes kMaxCount and then gains one; a negative one becomes 0 and is
    // stored as 1, so it does not prompt. The row "3" shows that a count in range is left alone: 3
    // + 1 = 4 prompts.
    const Case cases[] = {
        {"2147483647", Rating::kMaxCount + 1, true},
        {"99999999999", Rating::kMaxCount + 1, true},
        {"18446744073709551615", Rating::kMaxCount + 1, true},
        {"-9223372036854775808", 1, false},
        {"-5", 1, false},
        {"3", 4, true},
    };
    for (const auto& c : cases) {
        Documents docs;
        { AppHarness seed({.documentsDir = docs.path()}); seed.writeStoredFile(Rating::kFileName, std::string(R"({"build":"0000","iter":)") + c.iter + "}"); }
        EXPECT_EQ(startOnce(docs.path(), Answer::None), c.prompt) << c.iter;
        EXPECT_EQ(stored(docs.path())["iter"], c.storedAfter) << c.iter;
    }
}

TEST(RatingPrompt, AgreeingOpensTheStorePopupOnlyOnADevice) {
    for (bool simulator : {true, false}) {
        // A directory for each round: agreeing is remembered in the record, so a second start on
        // it would not prompt.
        Documents docs;
        { AppHarness seed({.documentsDir = docs.path()}); seed.writeStoredFile(Rating::kFileName, R"({"build":"0000","iter":3})"); }
        AppHarness* app = nullptr;
        ASSERT_TRUE(startOnce(docs.path(), Answer::Agree, simulator, &app));
        const auto& shown = app->backend().ratePopup().shown();
        if (simulator) {
            EXPECT_TRUE(shown.empty());
        } else {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0].packageId, "com.quillaby.lumetta");
            EXPECT_EQ(shown[0].stores, std::vector<std::string>{"google"});
        }
    }
}

TEST(RatingPrompt, AFailedSaveIsSaidAndTheCountGoesOnInMemory) {
    AppHarness app;
    app.writeStoredFile(Rating::kFileName, R"({"build":"0000","iter":3})");
    // load() and sendStartEvent() are called separately, so that the record is read normally and
    // the fault hook is in place before the start is counted and saved.
    app.load();
    // Returning true makes a save step fail, whichever step it is.
    app.ctx().localfs->setFaultHook([](lumetta::LocalFs::SaveStep) { return true; });
    app.sendStartEvent();
    EXPECT_TRUE(app.containsLine("Не удалось сохранить настройки!!!"));
    ASSERT_TRUE(app.openAlert()) << "the fourth start prompts although nothing could be stored";
    EXPECT_EQ(app.openAlert()->title(), kTitle);
}

// `button` counts from 1 in the menu's order. The two flags tell what happens on a device; in the
// simulator only the console line is expected.
struct MenuCase {
    int button;
    const char* line;
    bool opensStore;
    bool composesMail;
};

TEST(FeedbackMenu, EachAnswerSaysWhatWasPressedAndActsOnlyOnADevice) {
    const MenuCase cases[] = {
        {1, "нажата отзыв", true, false},
        {2, "нажата проблема", false, true},
        {3, "нажата Cancel", false, false},
    };
    for (bool simulator : {false, true}) {
        for (const auto& c : cases) {
            // A new harness for each answer, because the popup and the mail composer keep a record
            // of everything shown, and the checks below count it.
            AppHarness app({.simulator = simulator});
            app.start();
            app.advance(1100);
            while (app.openAlert()) app.dismissAlert();
            // Alerts left from the start are dismissed before this tap, so the next open alert is
            // the menu itself.
            ASSERT_TRUE(app.tap("rating"));
            const auto menu = app.openAlert();
            ASSERT_TRUE(menu);
            EXPECT_EQ(menu->message(), "");
            EXPECT_EQ(menu->buttons().size(), 3u);
            app.answerAlert(c.button);
            EXPECT_TRUE(app.containsLine(c.line));
            EXPECT_EQ(app.backend().ratePopup().shown().size(), c.opensStore && !simulator ? 1u : 0u) << c.line;
            const auto& mails = app.backend().mail().composed();
            // ASSERT rather than EXPECT, as mails[0] is read below.
            ASSERT_EQ(mails.size(), c.composesMail && !simulator ? 1u : 0u) << c.line;
            if (!mails.empty()) {
                EXPECT_EQ(mails[0].to, std::vector<std::string>{app.ctx().settings.supportMail});
                EXPECT_EQ(mails[0].subject, "Crash Report (Lumetta for Android)");
                EXPECT_EQ(mails[0].body, "");
            }
        }
    }
}

TEST(FeedbackMenu, WithoutAMailComposerTheAlertSaysSo) {
    AppHarness app({.simulator = false});
    app.backend().mail().setCanCompose(false);
    app.start();
    app.advance(1100);
    ASSERT_TRUE(app.tap("rating"));
    // Button 2 is the problem report, the answer that composes a mail. The menu is answered by
    // now, so the alert read next is the one that replaces the composer.
    app.answerAlert(2);
    const auto alert = app.openAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), app.ctx().T->text("m_alerts", "ru", 3));
    EXPECT_EQ(alert->message(), app.ctx().T->text("m_alerts", "ru", 38));
    EXPECT_EQ(alert->buttons(), std::vector<std::string>{"OK"});
}

} // namespace
