// The studio console as the studio meets it: a real headless Chromium on the console's port,
// signing in, reading the usage chart drawn from real analytics posts, downloading the CSV,
// sending a push message that the desktop app shows, unpublishing, and every refusal.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "CdpBrowser.h"
#include "ChildProcess.h"
#include "ConsoleFixture.h"
#include "Database.h"

namespace {

using namespace lumetta::admin::testing;
using lumetta::server::Statement;
namespace fs = std::filesystem;

// "2014-2-24" as "2014-02-24".
std::string isoOf(const std::string& appDay)
{
    int y = 0, m = 0, d = 0;
    // Text that is not a date leaves zeros and becomes "0000-00-00", which matches no day of
    // kWeek.
    std::sscanf(appDay.c_str(), "%d-%d-%d", &y, &m, &d);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", y, m, d);
    return text;
}

// Binary mode keeps the bytes as they are, which matters for the CSV's \r\n. A missing file reads
// as an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Consecutive and in order, because stored() and the chart's data are compared by position. The
// first and last must be the dates that showWeek enters.
const std::vector<std::string> kWeek = {"2014-02-20", "2014-02-21", "2014-02-22", "2014-02-23",
                                        "2014-02-24", "2014-02-25", "2014-02-26"};

// Gives each test its own console and browser. The members are destroyed in reverse order, page
// first, then the browser it refers to, then the console they were talking to.
class ConsoleBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.ready()) << f.problem;
        std::string why;
        browser = CdpBrowser::launch(&why);
        ASSERT_TRUE(browser) << why;
        page = browser->newPage();
        ASSERT_TRUE(page);
    }

    // A failed ASSERT inside a helper like this leaves the helper only; the test body carries on
    // with its next statement.
    void openConsole()
    {
        ASSERT_TRUE(page->navigate(f.consoleUrl()));
        ASSERT_TRUE(page->waitFor("document.body.dataset.ready === 'yes'"));
    }

    // Returns right after the click without waiting for the outcome, so the tests of refused
    // passwords can use it too. openSignedIn adds the wait for success.
    void signIn(const std::string& password)
    {
        // A hidden form has no box to click, so typing has to wait until it is shown.
        ASSERT_TRUE(page->waitFor("!document.getElementById('login').hidden"));
        ASSERT_TRUE(page->type("#password", password));
        ASSERT_TRUE(page->click("#login-button"));
    }

    void openSignedIn()
    {
        openConsole();
        signIn(ConsoleFixture::kPassword);
        ASSERT_TRUE(page->waitFor("!document.getElementById('nav').hidden")) << text("#login-error");
    }

    // Reads once, without waiting. A missing element gives an empty string, as does a failed
    // evaluation, so a wrong selector looks the same as an empty element.
    std::string text(const std::string& selector)
    {
        auto value = page->evaluate("(document.querySelector(" + jsString(selector) + ") || {}).textContent || ''");
        return value && value->is_string() ? value->get<std::string>() : std::string();
    }

    // Polls until the part appears, for text that changes only after the server has answered.
    bool textShows(const std::string& selector, const std::string& part, std::chrono::milliseconds timeout = 10s)
    {
        return page->waitFor("(document.querySelector(" + jsString(selector) + ") || {textContent: ''}).textContent.includes("
                                 + jsString(part) + ")",
                             timeout);
    }

    // What the usage chart holds: its labels, and each line's label with its numbers.
    Json chartData()
    {
        // Only labels and numbers are picked out, as the result must travel as JSON. Both a chart
        // that was not drawn and a failed evaluation give null, which the is_object check in the
        // usage test catches.
        return page
            ->evaluate("(() => { const c = window.lumettaConsole.usageChart; if (!c) return null;"
                       " return {labels: c.data.labels, lines: c.data.datasets.map(d => ({label: d.label, data: d.data}))}; })()")
            .value_or(Json());
    }

    // The database's own sums for the events chosen by a SQL condition, a number a day of kWeek.
    std::vector<int64_t> stored(const std::string& condition, const std::string& value)
    {
        // The lock is held until the function returns, so it covers all steps of the statement.
        auto lock = f.database().lock();
        // The condition becomes part of the SQL text and must refer to the value as ?1; the value
        // itself is bound, so its quotes or Cyrillic letters need no escaping.
        Statement st(f.database(), ("SELECT day, SUM(count) FROM analytics WHERE " + condition + " GROUP BY day").c_str());
        st.bind(1, value);
        std::map<std::string, int64_t> byDay;
        while (st.step() == SQLITE_ROW)
            byDay[isoOf(st.columnText(0))] = st.columnInt(1);
        std::vector<int64_t> counts;
        // Days without rows are missing from the grouped result and become 0, which keeps seven
        // numbers in step with kWeek.
        for (const auto& day : kWeek)
            counts.push_back(byDay.count(day) ? byDay[day] : 0);
        return counts;
    }

    // SQLite counts characters of text here, not bytes, so the prefix "Загрузка: " is compared
    // over 10 characters. ?1 stands twice in the condition but is bound once.
    std::vector<int64_t> storedWithPrefix(const std::string& prefix)
    {
        return stored("substr(event, 1, length(?1)) = ?1", prefix);
    }

    ConsoleFixture f;
    std::unique_ptr<CdpBrowser> browser;
    std::unique_ptr<CdpPage> page;
};

// The analytics of a week from three devices: one day through the app's own post (the headless
// app sends the counts of earlier days at its start), the rest posted in the app's format.
void fillTheWeek(ConsoleFixture& f)
{
    // The process id keeps parallel runs apart, and the directory is emptied first in case an
    // earlier process with the same id left one behind.
    const fs::path data = fs::temp_directory_path() / ("lumetta-console-app-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    std::ofstream(data / "lumetta.settings") << "[]";
    // Each of these streams is a temporary that closes at the end of its statement, so the files
    // are complete before the app starts.
    std::ofstream(data / "analytics.dat")
        << R"({"2014-2-21": {"Загрузка: laboratory_day": 1, "Просмотр: laboratory_day": 2, "Share to fb": 1}})";
    std::ofstream(data / "script.txt") << "wait 1100\nsettle\nwait 100\nsettle\nquit\n";
    // wait() also joins the thread that reads the output, so the text checked below is the whole
    // of it.
    ChildProcess app({LUMETTA_APP_BINARY, "--headless", "--data", data.string(), "--server",
                      "http://127.0.0.1:" + std::to_string(f.publicPort()), "--script", (data / "script.txt").string()});
    EXPECT_EQ(app.wait(), 0) << app.output();
    EXPECT_NE(app.output().find("[postAnalytics] Data is cleaned!"), std::string::npos) << app.output();
    fs::remove_all(data);

    // Two devices report on 22 February: 3 and 2 views of laboratory_day and 4 of lost_lamp make 9
    // views that day. The "Любимый" and "Share to" events belong to neither downloads nor views
    // and must not show up in the chart.
    EXPECT_TRUE(f.postAnalytics("device-a", {{"2014-2-20", {{"Загрузка: laboratory_day", 2}, {"Просмотр: laboratory_day", 1}}},
                                             {"2014-2-22", {{"Просмотр: laboratory_day", 3}, {"Загрузка: lost_lamp", 1}}},
                                             {"2014-2-26", {{"Любимый: lost_lamp", 1}}}}));
    EXPECT_TRUE(f.postAnalytics("device-b", {{"2014-2-22", {{"Просмотр: laboratory_day", 2}, {"Просмотр: lost_lamp", 4}}},
                                             {"2014-2-25", {{"Загрузка: lost_lamp", 5}, {"Share to vk", 1}}}}));
    // A day outside the week, which no view of the week may count.
    EXPECT_TRUE(f.postAnalytics("device-c", {{"2014-2-24", {{"Загрузка: laboratory_day", 1}}},
                                             {"2014-3-1", {{"Загрузка: laboratory_day", 7}}}}));
}

void showWeek(CdpPage& page, bool perEpisode)
{
    // The fields are set directly, without typing, and take effect with the click on the show
    // button.
    ASSERT_TRUE(page.evaluate("document.getElementById('usage-from').value = '2014-02-20';"
                              "document.getElementById('usage-to').value = '2014-02-26';"
                              "document.getElementById('usage-episodes').checked = "
                              + std::string(perEpisode ? "true" : "false")));
    // The old result is cleared before the click; otherwise the wait below would be satisfied at
    // once by the previous one.
    ASSERT_TRUE(page.evaluate("window.lumettaConsole.usage = null"));
    ASSERT_TRUE(page.click("#usage-show"));
    ASSERT_TRUE(page.waitFor("window.lumettaConsole.usage !== null"));
}

struct Picture {
    size_t inked = 0;     // pixels that are not the white of the page
    size_t colours = 0;
};

// Decodes the PNG for real and looks at its pixels.
Picture lookAt(const std::string& png)
{
    Picture seen;
    SDL_RWops* bytes = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    SDL_Surface* decoded = bytes ? IMG_Load_RW(bytes, 1) : nullptr;
    // RGBA32 means the bytes lie in the order red, green, blue, alpha on any machine, so p[0] to
    // p[2] below are the colours whatever format the PNG had.
    SDL_Surface* rgba = decoded ? SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (rgba) {
        std::set<uint32_t> colours;
        for (int y = 0; y < rgba->h; ++y)
            for (int x = 0; x < rgba->w; ++x) {
                // Rows are stepped by pitch because a surface may pad them beyond four bytes a
                // pixel.
                const auto* p = static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch + x * 4;
                colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
                // A pixel counts as inked when any channel is under 235: (240, 240, 240) still
                // passes for white, (255, 200, 255) does not. A picture that cannot be decoded
                // leaves both counts at 0.
                seen.inked += (p[0] < 235 || p[1] < 235 || p[2] < 235);
            }
        seen.colours = colours.size();
        SDL_FreeSurface(rgba);
    }
    if (decoded)
        SDL_FreeSurface(decoded);
    return seen;
}

TEST_F(ConsoleBrowserTest, UsageChartShowsTheDatabasesCountsOfRealPostsAndTheCsvHoldsThem)
{
    fillTheWeek(f);
    openSignedIn();
    // Signing in loads the usage once without a click. That answer must be in before showWeek
    // clears it, or it could end the next wait with the wrong range.
    ASSERT_TRUE(page->waitFor("window.lumettaConsole.usage !== null"));

    // Downloads and views, summed over episodes and devices.
    showWeek(*page, false);
    Json chart = chartData();
    ASSERT_TRUE(chart.is_object()) << "no chart drawn: " << text("#usage-note");
    EXPECT_EQ(chart["labels"], Json(kWeek));
    ASSERT_EQ(chart["lines"].size(), 2u) << chart.dump();
    EXPECT_EQ(chart["lines"][0]["label"], "Downloads");
    // Compared with the database's sums here and with fixed numbers further down, so a mistake
    // shared by the page and the stored rows would still be seen.
    EXPECT_EQ(chart["lines"][0]["data"], Json(storedWithPrefix("Загрузка: ")));
    EXPECT_EQ(chart["lines"][1]["label"], "Views");
    EXPECT_EQ(chart["lines"][1]["data"], Json(storedWithPrefix("Просмотр: ")));
    // The app's own post arrived, and the day beyond the week stayed out.
    EXPECT_EQ(chart["lines"][0]["data"][1], 1);
    // By day: 2 from device-a, 1 from the app, 1 for lost_lamp, none on the 23rd, 1 from device-c,
    // 5 from device-b, none on the 26th.
    EXPECT_EQ(chart["lines"][0]["data"], Json({2, 1, 1, 0, 1, 5, 0}));

    // The picture is drawn: lines in several colours over the page's white.
    const auto png = page->screenshot(".chart");
    ASSERT_TRUE(png);
    std::ofstream("console-usage-chart.png", std::ios::binary) << *png;
    const Picture seen = lookAt(*png);
    EXPECT_GT(seen.inked, 5000u) << "the chart's screenshot is blank (console-usage-chart.png)";
    EXPECT_GT(seen.colours, 20u);

    // The table under it holds the same numbers, with their totals.
    EXPECT_EQ(text("#usage-table tfoot"), "Total1012");

    // One line per episode, each equal to the database's count of its own event.
    showWeek(*page, true);
    chart = chartData();
    std::map<std::string, Json> lines;
    for (const auto& line : chart["lines"])
        lines[line["label"].get<std::string>()] = line["data"];
    // Two episodes, each with downloads and views, make four lines. A label missing from the map
    // would give null below and fail the comparison.
    EXPECT_EQ(lines.size(), 4u) << chart.dump();
    for (const char* episode : {"laboratory_day", "lost_lamp"}) {
        EXPECT_EQ(lines[std::string("Downloads · ") + episode], Json(stored("event = ?1", std::string("Загрузка: ") + episode)));
        EXPECT_EQ(lines[std::string("Views · ") + episode], Json(stored("event = ?1", std::string("Просмотр: ") + episode)));
    }

    // The CSV, downloaded by the browser as a file, holds the table's numbers.
    showWeek(*page, false);
    // Inside the profile directory, so the download is removed together with the browser.
    const fs::path downloads = fs::path(browser->profileDir()) / "downloads";
    fs::create_directories(downloads);
    // Must be set before the click. allowAndName saves the file under its guid instead of the
    // suggested name, which is why the guid is the file name read at the end.
    ASSERT_TRUE(browser->call("Browser.setDownloadBehavior",
                              {{"behavior", "allowAndName"}, {"downloadPath", downloads.string()}, {"eventsEnabled", true}}));
    ASSERT_TRUE(page->click("#usage-csv"));
    // The event may have arrived while the click was still being answered; it stays queued until
    // it is taken here.
    auto begun = browser->waitEvent("Browser.downloadWillBegin", [](const Json&) { return true; });
    ASSERT_TRUE(begun);
    EXPECT_EQ((*begun)["suggestedFilename"], "lumetta-usage-2014-02-20-2014-02-26.csv");
    const std::string guid = (*begun)["guid"];
    // Progress is reported several times for a download. Only the completed state of this guid
    // says that the file can be read in full.
    ASSERT_TRUE(browser->waitEvent("Browser.downloadProgress",
                                   [&](const Json& p) { return p.value("guid", "") == guid && p.value("state", "") == "completed"; }));
    std::string expected = "day,Downloads,Views\r\n";
    const auto downloadsStored = storedWithPrefix("Загрузка: "), viewsStored = storedWithPrefix("Просмотр: ");
    // Days without events have their line too, such as "2014-02-23,0,0".
    for (size_t d = 0; d < kWeek.size(); ++d)
        expected += kWeek[d] + "," + std::to_string(downloadsStored[d]) + "," + std::to_string(viewsStored[d]) + "\r\n";
    EXPECT_EQ(readFile(downloads / guid), expected);
}

TEST_F(ConsoleBrowserTest, DevicesPageCountsRegistrationsPerDayAndInAll)
{
    for (const char* token : {"token-one", "token-two", "token-three"})
        ASSERT_TRUE(f.registerDevice(token));
    ASSERT_TRUE(f.registerDevice("token-two"));   // again: still one device
    openSignedIn();
    ASSERT_TRUE(page->click("#nav-devices"));
    ASSERT_TRUE(textShows("#devices-total", "3"));
    // Registrations are dated in UTC; whatever the browser's zone, today's are in this range.
    const std::time_t now = std::time(nullptr);
    char today[16], yesterday[16], tomorrow[16];
    std::tm utc {};
    // The pairs hold pointers to the three arrays, so strftime writes into the arrays themselves;
    // 16 bytes hold the 10 characters and the closing NUL. A UTC day is 86400 seconds, with no
    // summer time to shift it.
    for (auto [out, offset] : {std::pair{today, 0L}, std::pair{yesterday, -86400L}, std::pair{tomorrow, 86400L}}) {
        const std::time_t t = now + offset;
        ::gmtime_r(&t, &utc);
        std::strftime(out, 16, "%Y-%m-%d", &utc);
    }
    // Clears the old answer together with setting the range, as showWeek does, so the wait after
    // the click sees the new one.
    ASSERT_TRUE(page->evaluate(std::string("document.getElementById('devices-from').value = '") + yesterday
                               + "'; document.getElementById('devices-to').value = '" + tomorrow
                               + "'; window.lumettaConsole.devices = null"));
    ASSERT_TRUE(page->click("#devices-show"));
    ASSERT_TRUE(page->waitFor("window.lumettaConsole.devices !== null"));
    auto shown = page->evaluate("(() => { const c = window.lumettaConsole.devicesChart;"
                                " return {labels: c.data.labels, data: c.data.datasets[0].data}; })()");
    ASSERT_TRUE(shown);
    EXPECT_EQ((*shown)["labels"], Json({yesterday, today, tomorrow}));
    // Three tokens registered today, the repeated one counted once, and the empty days on both
    // sides present as zeros.
    EXPECT_EQ((*shown)["data"], Json({0, 3, 0}));
    EXPECT_EQ(text("#devices-table tfoot"), "In the range3");
}

TEST_F(ConsoleBrowserTest, PushMessageIsPreviewedConfirmedAndShownByTheDesktopApp)
{
    const fs::path data = fs::temp_directory_path() / ("lumetta-console-desktop-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    const std::string base = "http://127.0.0.1:" + std::to_string(f.publicPort());
    // Server and push relay are both the console's public port. The dummy SDL drivers let the
    // windowed app run without a display or sound device.
    ChildProcess app({LUMETTA_APP_BINARY, "--data", data.string(), "--server", base, "--push", base, "--networks",
                      "http://127.0.0.1:" + std::to_string(f.networksPort)},
                     {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"});
    // The app must be registered before the push page is opened, or the page would count no device
    // to send to.
    ASSERT_TRUE(app.waitForText("[registerDevice] успешно зарегистрирован", 30s)) << app.output();

    openSignedIn();
    ASSERT_TRUE(page->click("#nav-push"));
    ASSERT_TRUE(textShows("#push-devices", "1 device"));
    const std::string message = "Новая серия: «День в лаборатории»!";
    ASSERT_TRUE(page->type("#push-message", message));
    ASSERT_TRUE(page->click("#push-preview-button"));
    ASSERT_TRUE(page->waitFor("!document.getElementById('push-preview').hidden"));
    EXPECT_EQ(text("#push-preview-title"), "Внимание!");
    EXPECT_EQ(text("#push-preview-message"), message);
    EXPECT_EQ(text("#push-preview .alert-button"), "OK");

    // The first confirmation is declined: nothing goes out.
    ASSERT_TRUE(page->click("#push-send-button"));
    ASSERT_TRUE(page->waitFor("!document.getElementById('confirm').hidden"));
    EXPECT_NE(text("#confirm-text").find("1 registered device"), std::string::npos) << text("#confirm-text");
    ASSERT_TRUE(page->click("#confirm-no"));
    // The relay's log has no entry for a message, which shows that declining stopped it before the
    // server sent anything.
    EXPECT_EQ(f.log().find("admin: push message"), std::string::npos);

    // The preview is still open after the refusal, so the same message can be sent from it without
    // typing it again.
    ASSERT_TRUE(page->click("#push-send-button"));
    ASSERT_TRUE(page->waitFor("!document.getElementById('confirm').hidden"));
    ASSERT_TRUE(page->click("#confirm-yes"));
    ASSERT_TRUE(textShows("#push-result", "Sent to 1 device.")) << text("#push-result");

    // The desktop app polls the relay and shows the message in its alert.
    ASSERT_TRUE(app.waitForText("onNotification [remote]", 20s)) << app.output();
    EXPECT_NE(app.output().find(message), std::string::npos) << app.output();
    fs::remove_all(data);
}

TEST_F(ConsoleBrowserTest, CatalogueListsEveryItemWithItsPicturesAndSaysWhenUnchecked)
{
    openSignedIn();
    ASSERT_TRUE(page->click("#nav-catalogue"));
    ASSERT_TRUE(page->waitFor("document.querySelectorAll('#catalogue-table tbody tr').length > 0"));
    // The expected rows come from the catalogue file the console serves, so the test follows its
    // content and order without fixed counts.
    auto listed = nlohmann::json::parse(readFile(f.content / "catalogue.json"));
    EXPECT_EQ(page->evaluate("document.querySelectorAll('#catalogue-table tbody tr').length").value_or(0),
              listed.size());
    EXPECT_EQ(page->evaluate("document.querySelector('#catalogue-table tbody tr').dataset.id").value_or(""),
              listed[0]["id"]);
    // Every picture arrived through the console and decoded.
    ASSERT_TRUE(page->waitFor("[...document.querySelectorAll('#catalogue-table img')].every(i => i.complete)"));
    // A picture that failed to load is "complete" as well; only a natural width above 0 shows that
    // it was decoded. Two pictures are expected for each item.
    EXPECT_EQ(page->evaluate("[...document.querySelectorAll('#catalogue-table img')].filter(i => i.naturalWidth > 0).length")
                  .value_or(0),
              2 * listed.size());
    // Without the studio's program the catalogue is listed, not checked, and says why; nothing
    // offers to unpublish what no command could.
    EXPECT_NE(text("#catalogue-note").find("Not checked"), std::string::npos) << text("#catalogue-note");
    EXPECT_EQ(page->evaluate("[...document.querySelectorAll('button.unpublish')].every(b => b.disabled)").value_or(false), true);
    // The video's size comes from the file beside the pictures.
    auto video = page->evaluate("document.querySelector('#catalogue-table tbody tr').cells[7].textContent");
    // "iB" is the common ending of KiB, MiB and GiB, so the check holds whatever the size of the
    // file.
    EXPECT_TRUE(video && video->is_string() && video->get<std::string>().find("iB") != std::string::npos) << video.value_or("");
}

TEST_F(ConsoleBrowserTest, WrongPasswordIsRefusedLoggedAndSlowsTheNextTry)
{
    openConsole();
    signIn("not-the-password");
    ASSERT_TRUE(textShows("#login-error", "Wrong password."));
    EXPECT_TRUE(page->evaluate("document.getElementById('nav').hidden").value_or(false));
    EXPECT_NE(f.log().find("admin: failed login from 127.0.0.1 (1 in a row)"), std::string::npos) << f.log();
    // The log names the failed login but must not hold the password that was tried; the right one
    // is looked for at the end.
    EXPECT_EQ(f.log().find("not-the-password"), std::string::npos);

    // At once again, even with the right password: refused without being checked.
    signIn(ConsoleFixture::kPassword);
    ASSERT_TRUE(textShows("#login-error", "too many failed logins"));
    // Moves the fixture's clock forward instead of sleeping. After one failure a second is enough
    // for the next try to be checked.
    f.advance(1s);
    signIn(ConsoleFixture::kPassword);
    ASSERT_TRUE(page->waitFor("!document.getElementById('nav').hidden")) << text("#login-error");
    EXPECT_EQ(f.log().find(ConsoleFixture::kPassword), std::string::npos);
}

TEST_F(ConsoleBrowserTest, ChangesWithoutTheSessionsCsrfTokenAreRefused)
{
    ASSERT_TRUE(f.registerDevice("token-one"));
    openSignedIn();
    // The page's own origin with its session cookie: only the token is missing or wrong.
    struct Case {
        const char* name;
        const char* headers;
        int status;
    };
    // The wrong token is 64 letters long, so that case sends the header with a value, while the
    // first sends no such header.
    const Case cases[] = {
        {"missing", "{'Content-Type': 'application/json'}", 403},
        {"wrong", "{'Content-Type': 'application/json', 'X-CSRF-Token': 'a'.repeat(64)}", 403},
        {"the session's", "{'Content-Type': 'application/json', 'X-CSRF-Token': window.lumettaConsole.csrf}", 200},
    };
    for (const auto& c : cases) {
        // The fetch runs inside the signed-in page, and same-origin credentials make the browser
        // add the session cookie. The status is therefore decided by the token alone.
        auto status = page->evaluate(std::string("fetch('/admin/api/push', {method: 'POST', credentials: 'same-origin', headers: ")
                                     + c.headers + ", body: JSON.stringify({message: 'Привет'})}).then(r => r.status)");
        ASSERT_TRUE(status) << c.name;
        EXPECT_EQ(*status, c.status) << c.name;
    }
    // Only the one with the token reached the relay.
    auto queued = f.standIn().handle({.method = "GET", .path = "/push/poll", .query = {{"token", "token-one"}}});
    // Three requests were made and the device's queue holds one message, so the two refused ones
    // had no effect besides their status.
    EXPECT_EQ(nlohmann::json::parse(queued.body).size(), 1u) << queued.body;
    EXPECT_NE(f.log().find("refused: missing or wrong CSRF token"), std::string::npos);
}

TEST_F(ConsoleBrowserTest, AnIdleSessionEndsAndThePageAsksToSignInAgain)
{
    openSignedIn();
    // 899 s pass, then a request, then 900 s more. The session is 1799 s old by then, so without
    // renewal by the request it would have ended before the devices page was shown.
    f.advance(std::chrono::seconds(ConsoleFixture::kIdleSeconds - 1));
    ASSERT_TRUE(page->click("#nav-devices"));   // a request within the idle time keeps it
    // Waiting for the answer makes sure the request was served before the clock moves again.
    ASSERT_TRUE(textShows("#devices-total", "0"));
    f.advance(std::chrono::seconds(ConsoleFixture::kIdleSeconds));
    ASSERT_TRUE(page->click("#nav-usage"));
    ASSERT_TRUE(page->waitFor("!document.getElementById('login').hidden"));
    EXPECT_EQ(text("#login-note"), "Your session has ended. Sign in again.");
    EXPECT_TRUE(page->evaluate("document.getElementById('page-usage').hidden").value_or(false));
    EXPECT_NE(f.log().find("session(s) ended after 900 s without a request"), std::string::npos) << f.log();
    // The old cookie stays refused after a reload, too.
    openConsole();
    ASSERT_TRUE(page->waitFor("!document.getElementById('login').hidden"));
}

TEST_F(ConsoleBrowserTest, ThePublicPortAnswersNoAdminPath)
{
    const std::string publicBase = "http://127.0.0.1:" + std::to_string(f.publicPort());
    ASSERT_TRUE(page->navigate(publicBase + "/admin/"));
    EXPECT_EQ(page->evaluate("document.body.innerText.includes('not found')").value_or(false), true);
    EXPECT_EQ(page->evaluate("document.getElementById('login') === null").value_or(false), true);
    // The right password is sent on purpose: a 404 then means that the path does not exist on this
    // port, not that the login was refused.
    auto status = page->evaluate("fetch('/admin/api/login', {method: 'POST', headers: {'Content-Type': 'application/json'},"
                                 " body: JSON.stringify({password: " + jsString(ConsoleFixture::kPassword) + "})}).then(r => r.status)");
    EXPECT_EQ(status.value_or(0), 404);
}

TEST_F(ConsoleBrowserTest, UnpublishedEpisodeIsMissingFromTheAppsNextCatalogueUpdate)
{
    if (std::string(LUMETTA_STUDIO_BINARY).empty())
        GTEST_SKIP() << "lumetta-studio is not in this build: the catalogue's unpublishing is not tried";
    // A second console is set up with the studio's program, since the fixture's own f runs without
    // it. The page is pointed at this one for the rest of the test.
    ConsoleFixture studio({.studio = LUMETTA_STUDIO_BINARY});
    ASSERT_TRUE(studio.ready()) << studio.problem;
    ASSERT_TRUE(page->navigate(studio.consoleUrl()));
    ASSERT_TRUE(page->waitFor("document.body.dataset.ready === 'yes'"));
    signIn(ConsoleFixture::kPassword);
    ASSERT_TRUE(page->waitFor("!document.getElementById('nav').hidden"));
    ASSERT_TRUE(page->click("#nav-catalogue"));
    ASSERT_TRUE(page->waitFor("document.querySelectorAll('#catalogue-table tbody tr').length > 0"));
    EXPECT_EQ(text("#catalogue-note").find("Not checked"), std::string::npos) << text("#catalogue-note");

    // An episode that is not among the app's seeds, so only a catalogue update could bring it.
    const std::string id = "night_lab";
    // The row is chosen by id and language together, so a row of the same episode in another
    // language is not taken for it. The quoted string from jsString also serves as the CSS
    // attribute value.
    const std::string row = "#catalogue-table tr[data-id=" + jsString(id) + "][data-language=\"ru\"]";
    ASSERT_TRUE(page->waitFor("document.querySelector(" + jsString(row) + ")")) << "no row for " << id;
    ASSERT_TRUE(page->click(row + " button.unpublish"));
    ASSERT_TRUE(page->waitFor("!document.getElementById('confirm').hidden"));
    ASSERT_TRUE(page->click("#confirm-yes"));
    ASSERT_TRUE(textShows("#catalogue-note", "Unpublished " + id, 30s)) << text("#catalogue-note");
    // A failed evaluation counts as the row still being there, so it cannot pass for a successful
    // removal.
    EXPECT_FALSE(page->evaluate("!!document.querySelector(" + jsString(row) + ")").value_or(true));

    // The app's next catalogue update takes every new episode it is offered, and not that one.
    const fs::path data = fs::temp_directory_path() / ("lumetta-console-update-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    std::ofstream(data / "script.txt") << "wait 3500\nsettle\nalert 1\nsettle\nwait 3000\nsettle\nwait 3000\nsettle\nquit\n";
    ChildProcess app({LUMETTA_APP_BINARY, "--headless", "--data", data.string(), "--server",
                      "http://127.0.0.1:" + std::to_string(studio.publicPort()), "--script", (data / "script.txt").string()});
    EXPECT_EQ(app.wait(), 0) << app.output();
    const std::string library = readFile(data / "lumetta.settings");
    // The id is searched with its quotes, so a longer id that contains it does not match. Finding
    // bubble_race below proves that the update took place; without that, the missing episode would
    // prove nothing.
    EXPECT_EQ(library.find("\"" + id + "\""), std::string::npos) << library;
    EXPECT_NE(library.find("\"bubble_race\""), std::string::npos) << library;
    fs::remove_all(data);
}

} // namespace
