/*
 * Answers the HTTP requests of the studio console, from its page and scripts to the usage, device,
 * catalogue and push calls behind it. A request enters through one dispatcher, which serves static
 * assets and login without a session and asks for a live session cookie on the other API paths,
 * plus a JSON body type and a CSRF token on POST. What passes goes to a route table, whose
 * handlers turn database queries, studio commands or relay results into JSON, CSV or picture
 * answers. The sessions and the login throttle run on the same clock and carry state from one
 * request to the next.
 */
#include "AdminConsole.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "CivilDay.h"
#include "ConsoleAssets.h"
#include "ContentStore.h"
#include "JsonBody.h"
#include "PasswordFile.h"
#include "PasswordHash.h"
#include "UsageReport.h"

namespace lumetta::server::admin {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";
// The chart library and the episode pictures are read whole; these bound what that may cost.
constexpr uintmax_t kMaxChartLibrary = 4 * 1024 * 1024;
constexpr uintmax_t kMaxPicture = 16 * 1024 * 1024;
// The title of the app's alert for a push message.
constexpr const char* kAlertTitle = "Внимание!";

// The output is compact and keeps non-ASCII text unescaped. Invalid UTF-8 is replaced, since the
// default handler would throw on it, for instance when a message from elsewhere holds broken
// bytes.
std::string dump(const nlohmann::json& json) { return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

AdminResponse json(int status, const nlohmann::json& body) { return {status, kJson, dump(body), {}}; }

AdminResponse error(int status, const std::string& message) { return json(status, {{"error", message}}); }

// The size is asked before the file is read, so one over the limit costs no memory. Missing,
// unreadable and too large all give none.
std::optional<std::string> readSmallFile(const std::string& path, uintmax_t most)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > most)
        return std::nullopt;
    return readWholeFile(path);
}

// A parameter that is absent and one that is empty both come back as empty text, so callers reject
// the two alike.
std::string queryValue(const AdminRequest& request, const char* name)
{
    auto it = request.query.find(name);
    return it == request.query.end() ? std::string() : it->second;
}

// Text a user may type into a push message: no control characters but line breaks.
bool isMessageText(const std::string& text)
{
    // The unsigned char matters: as a signed char, each UTF-8 byte from 0x80 up would be negative,
    // fall below 0x20 and make Cyrillic text fail. Tabs and carriage returns are refused.
    return std::none_of(text.begin(), text.end(), [](unsigned char c) { return (c < 0x20 && c != '\n') || c == 0x7f; });
}

// Once a first kept character is found, a last one exists too, so the length cannot underflow: "
// hi\n" has first 1 and last 2, which gives length 2.
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \n\t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \n\t") - first + 1);
}

} // namespace

// Splits at semicolons, then at the first equals sign of each piece: "a=1; b=x=y" gives a with "1"
// and b with "x=y". Values are not unquoted or decoded.
std::map<std::string, std::string> parseCookieHeader(const std::string& header)
{
    std::map<std::string, std::string> cookies;
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(';', at);
        if (end == std::string::npos)
            end = header.size();
        std::string piece = trimmed(header.substr(at, end - at));
        // For the last piece this lands one past the end of the header, which ends the loop.
        at = end + 1;
        auto eq = piece.find('=');
        // A piece with no equals sign, or with nothing before it, names no cookie and is dropped.
        if (eq == std::string::npos || eq == 0)
            continue;
        // The first of a name wins, as browsers send the most specific path first.
        cookies.emplace(trimmed(piece.substr(0, eq)), trimmed(piece.substr(eq + 1)));
    }
    return cookies;
}

// Reads the stored hash and, on failure, builds a message with the command that mends it. The file
// flag is added to that command only when the setting differs from the default, so the text can be
// used as it stands.
std::optional<std::string> AdminConsole::passwordHash(const ServerSettings& settings, std::string* error)
{
    std::string why;
    auto hash = readPasswordFile(settings.adminPasswordFile, &why);
    if (!hash && error)
        *error = "the studio console does not start: " + why + ". Set a password with 'lumetta-server admin-password"
            + (settings.adminPasswordFile == ServerSettings{}.adminPasswordFile
                   ? std::string()
                   : " --admin-password-file " + settings.adminPasswordFile)
            + "'";
    return hash;
}

// Returns null, with the reason if error is given, when the password hash or the relay address is
// unusable. A missing chart library only logs a warning, as the console works without it.
std::unique_ptr<AdminConsole> AdminConsole::create(const ServerSettings& settings, Storage& storage, Log log,
                                                   std::string* error, std::function<Clock::time_point()> now)
{
    auto hash = passwordHash(settings, error);
    if (!hash)
        return nullptr;
    if (!isRelayAddress(settings.pushRelay)) {
        if (error)
            *error = "the studio console does not start: the push relay is not an http(s) address";
        return nullptr;
    }
    auto chart = readSmallFile(settings.chartjs, kMaxChartLibrary);
    if (!chart)
        log("admin: warning: no chart library at " + settings.chartjs
            + " (Debian's libjs-chart.js): the console shows its tables without charts");
    // The log is moved only here, after its last use in this function; a warning placed below this
    // line would call an emptied function.
    return std::unique_ptr<AdminConsole>(
        new AdminConsole(settings, storage, std::move(log), std::move(*hash), std::move(chart), std::move(now)));
}

// The clock function is copied into both the sessions and the throttle, so a caller that supplies
// its own controls idle ends and login waits together.
AdminConsole::AdminConsole(const ServerSettings& settings, Storage& storage, Log log, std::string passwordHash,
                           std::optional<std::string> chartLibrary, std::function<Clock::time_point()> now)
    : m_settings(settings)
    , m_log(std::move(log))
    , m_passwordHash(std::move(passwordHash))
    , m_chartLibrary(std::move(chartLibrary))
    , m_queries(storage)
    , m_sessions({.idle = std::chrono::seconds(settings.adminIdle), .now = now})
    , m_throttle({.now = now})
    , m_studio({.program = settings.studio,
                .contentDir = settings.contentDir,
                .limits = {.timeout = std::chrono::seconds(settings.studioTimeout), .maxOutput = settings.studioMaxOutput}})
    , m_relay(settings.pushRelay)
{
}

// Branches are tried in order, so the exact login path must stay ahead of the general API prefix:
// below it, signing in would itself need a session. HEAD is treated as GET throughout.
AdminResponse AdminConsole::handle(const AdminRequest& request)
{
    AdminResponse answer;
    const std::string& path = request.path;
    const bool get = request.method == "GET" || request.method == "HEAD";
    if (path == "/" && get) {
        answer = {303, "text/plain; charset=utf-8", "", {{"Location", "/admin/"}}};
    } else if (path == "/admin" && get) {
        answer = {308, "text/plain; charset=utf-8", "", {{"Location", "/admin/"}}};
    } else if ((path == "/admin/" || path == "/admin/console.js" || path == "/admin/console.css") && get) {
        // "/admin/" is 7 characters long, so "/admin/console.js" asks for the asset "console.js".
        // The condition above admits three fixed paths, so no other name reaches the lookup.
        auto asset = consoleAsset(path == "/admin/" ? "index.html" : path.substr(7));
        if (!asset)
            return error(404, "not found");
        answer = {200, asset->type, std::string(asset->bytes), {}};
    } else if (path == "/admin/chart.js" && get) {
        // The library was read at start, so a file installed later is served only after a restart.
        if (!m_chartLibrary)
            return error(404, "no chart library on this server");
        answer = {200, "text/javascript; charset=utf-8", *m_chartLibrary, {}};
    } else if (path == "/admin/api/login") {
        if (request.method != "POST")
            return error(405, "POST only");
        answer = login(request);
    } else if (path.rfind("/admin/api/", 0) == 0) {
        // Expired sessions are collected when an API request arrives, so the log line appears with
        // the next such request and not at the moment the time ran out.
        if (size_t ended = m_sessions.takeExpired())
            m_log("admin: " + std::to_string(ended) + " session(s) ended after " + std::to_string(m_settings.adminIdle)
                  + " s without a request");
        auto cookie = request.cookies.find(kCookie);
        auto session = cookie == request.cookies.end() ? std::nullopt : m_sessions.touch(cookie->second);
        // The session comes first because the CSRF check compares against the token it holds. Only
        // POST is checked for media type and token, so a route that changes anything must accept
        // POST alone.
        if (!session) {
            answer = error(401, "not signed in, or the session has ended");
        } else if (request.method == "POST" && !isJsonMediaType(request.header("content-type"))) {
            answer = error(415, "changes are sent as application/json");
        } else if (request.method == "POST" && !tokensMatch(request.header("x-csrf-token"), session->csrf)) {
            m_log("admin: " + request.method + " " + path + " from " + request.peer + " refused: missing or wrong CSRF token");
            answer = error(403, "missing or wrong CSRF token");
        } else {
            answer = api(request, *session);
        }
    } else {
        return error(404, "not found");
    }
    // The console's answers are for this user and this page only.
    answer.headers.emplace_back("Cache-Control", "no-store");
    // Browsers then keep to the declared type and do not guess one from the bytes.
    answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
    answer.headers.emplace_back("X-Frame-Options", "DENY");
    answer.headers.emplace_back("Referrer-Policy", "no-referrer");
    // The policy lets the page load scripts, styles, pictures and data from its own origin only,
    // and inline scripts and styles do not run. New page code therefore belongs in the served
    // script and style files.
    if (answer.contentType.rfind("text/html", 0) == 0)
        answer.headers.emplace_back("Content-Security-Policy",
                                    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; "
                                    "connect-src 'self'; form-action 'none'; frame-ancestors 'none'; base-uri 'none'");
    // The GET branch has run in full by now, so the status and the headers set there stay the same
    // and only the body goes.
    if (request.method == "HEAD")
        answer.body.clear();
    return answer;
}

// Builds the Set-Cookie value for both signing in and signing out. A browser replaces a cookie
// only if name and path match, so both uses must share this text; Max-Age=0 makes it drop the
// cookie at once.
std::string AdminConsole::cookie(const std::string& value, bool secure, bool clear) const
{
    // HttpOnly hides the token from the page's script, SameSite=Strict keeps it off requests
    // started by other sites, and the path covers the page as well as its API.
    std::string text = std::string(kCookie) + "=" + value + "; Path=/admin; HttpOnly; SameSite=Strict";
    if (secure)
        text += "; Secure";
    if (clear)
        text += "; Max-Age=0";
    return text;
}

// Checks run from cheap to costly: media type, throttle, body shape, then the password hash. A
// malformed body is answered 400 and does not count as a failed login.
AdminResponse AdminConsole::login(const AdminRequest& request)
{
    if (!isJsonMediaType(request.header("content-type")))
        return error(415, "the password is sent as application/json");
    // A client that has to wait is turned away before the password is looked at, so its attempts
    // cost no Argon2id computation.
    if (auto wait = m_throttle.waitFor(request.peer)) {
        // Rounding up keeps a client that obeys Retry-After from coming back too early: 1.2 s is
        // sent as 2.
        const auto seconds = std::chrono::ceil<std::chrono::seconds>(*wait).count();
        AdminResponse answer = error(429, "too many failed logins: try again in " + std::to_string(seconds) + " s");
        answer.headers.emplace_back("Retry-After", std::to_string(seconds));
        return answer;
    }
    auto body = parseJsonObject(request.body, nullptr);
    if (!body || !body->contains("password") || !(*body)["password"].is_string())
        return error(400, "expected {\"password\": text}");
    const std::string given = (*body)["password"].get<std::string>();
    if (!verifyPassword(m_passwordHash, given)) {
        // The failure is recorded before the wait is asked again, so the log shows the wait this
        // attempt caused. No wait at all is logged as 0 s.
        const unsigned failures = m_throttle.failed(request.peer);
        const auto wait = m_throttle.waitFor(request.peer).value_or(Clock::duration::zero());
        m_log("admin: failed login from " + request.peer + " (" + std::to_string(failures) + " in a row); next try in "
              + std::to_string(std::chrono::ceil<std::chrono::seconds>(wait).count()) + " s");
        return error(401, "wrong password");
    }
    m_throttle.succeeded(request.peer);
    const auto session = m_sessions.open();
    m_log("admin: signed in from " + request.peer);
    // The forwarded header can only add the Secure mark; it cannot remove one the setting asks
    // for.
    const bool secure = m_settings.adminSecureCookie || request.header("x-forwarded-proto") == "https";
    // The session token travels in the cookie and the CSRF token in the body, because the page
    // must read the second one and send it back in X-CSRF-Token.
    AdminResponse answer = json(200, {{"csrf", session.csrf}, {"idle_seconds", m_settings.adminIdle}});
    answer.headers.emplace_back("Set-Cookie", cookie(session.token, secure, false));
    return answer;
}

// Expects the caller to have checked the session, and for POST the media type and the CSRF token;
// nothing here checks them again. A known route with the wrong method ends in the 404 at the
// bottom, not in a 405.
AdminResponse AdminConsole::api(const AdminRequest& request, const ConsoleSessions::Session& session)
{
    // "/admin/api/usage" leaves "usage". The prefix must be present, as the caller has made sure.
    const std::string route = request.path.substr(std::string_view("/admin/api/").size());
    const bool get = request.method == "GET" || request.method == "HEAD";
    const bool post = request.method == "POST";
    // A reloaded page has lost its CSRF token and cannot read the cookie, so it fetches the token
    // again here.
    if (route == "session" && get)
        return json(200, {{"csrf", session.csrf}, {"idle_seconds", m_settings.adminIdle}});
    if (route == "logout" && post) {
        // The session is closed on the server as well, so a kept copy of the cookie is of no use
        // after signing out.
        m_sessions.close(session.token);
        m_log("admin: signed out from " + request.peer);
        AdminResponse answer = json(200, {{"signed_out", true}});
        answer.headers.emplace_back("Set-Cookie", cookie("", m_settings.adminSecureCookie, true));
        return answer;
    }
    if (route == "usage" && get)
        return usage(request, false);
    if (route == "usage.csv" && get)
        return usage(request, true);
    if (route == "devices" && get)
        return devices(request);
    if (route == "catalogue" && get)
        return catalogue();
    if (route == "picture" && get)
        return picture(request);
    if (route == "unpublish" && post)
        return unpublish(request);
    if (route == "push" && get)
        return pushInfo();
    if (route == "push" && post)
        return push(request);
    return error(404, "not found");
}

// The JSON and CSV forms share one selection, query and report, so a downloaded table agrees with
// the view for the same data. A bad selection is answered 400 with the parser's own reason.
AdminResponse AdminConsole::usage(const AdminRequest& request, bool csv)
{
    std::string problem;
    auto selection = parseUsageSelection(request.query, m_settings.adminMaxDays, &problem);
    if (!selection)
        return error(400, problem);
    auto rows = m_queries.dailyCounts(selection->from, selection->to, m_settings.adminMaxRows);
    if (!rows) {
        m_log("admin: the usage counts could not be read from the database");
        return error(500, "the counts could not be read");
    }
    UsageReport report = buildUsageReport(*rows, *selection, m_settings.adminMaxSeries);
    // A result that fills the limit cannot be told from one that was cut, so both are marked: with
    // a limit of 200'000, 199'999 rows count as complete and 200'000 as cut.
    report.rowsCut = rows->size() >= m_settings.adminMaxRows;
    if (!csv)
        return json(200, usageJson(report));
    AdminResponse answer{200, "text/csv; charset=utf-8", usageCsv(report), {}};
    answer.headers.emplace_back("Content-Disposition", "attachment; filename=\"lumetta-usage-" + selection->from + "-"
                                                           + selection->to + ".csv\"");
    return answer;
}

// Gives registrations per day over an inclusive range, next to the count of all devices, which
// does not depend on the range.
AdminResponse AdminConsole::devices(const AdminRequest& request)
{
    const std::string from = queryValue(request, "from"), to = queryValue(request, "to");
    auto first = civilDayFromIso(from), last = civilDayFromIso(to);
    if (!first || !last || *first > *last)
        return error(400, "from and to must be dates as YYYY-MM-DD, from not after to");
    // Both end days count: the 1st to the 3rd is 3 - 1 + 1 = 3 days, and equal dates are one day.
    // The limit also bounds the two vectors filled below.
    if (*last - *first + 1 > m_settings.adminMaxDays)
        return error(400, "at most " + std::to_string(m_settings.adminMaxDays) + " days at once");
    auto perDay = m_queries.registrationsPerDay(from, to);
    auto total = m_queries.deviceCount();
    if (!perDay || !total)
        return error(500, "the devices could not be read");
    std::vector<std::string> days;
    std::vector<int64_t> counts;
    // Each day starts at zero, so days without registrations still appear and days and counts keep
    // the same length and order.
    for (int64_t day = *first; day <= *last; ++day) {
        days.push_back(isoText(day));
        counts.push_back(0);
    }
    // The distance from the first day is the index: for a range from the 1st to the 3rd, a row of
    // the 2nd fills index 1. Rows with an unreadable day or one outside the range are skipped,
    // which keeps the index inside counts. A repeated day would replace the earlier count, not add
    // to it.
    for (const auto& row : *perDay)
        if (auto day = civilDayFromIso(row.day); day && *day >= *first && *day <= *last)
            counts[static_cast<size_t>(*day - *first)] = row.count;
    return json(200, {{"total", *total}, {"days", days}, {"counts", counts}});
}

// Takes the studio's view of the catalogue and adds the size on disk of each item's thumbnail,
// screenshot and video.
AdminResponse AdminConsole::catalogue()
{
    CatalogueView view = m_studio.catalogue();
    nlohmann::json body = catalogueJson(view);
    ContentStore content(m_settings.contentDir);
    for (auto& item : body["items"]) {
        // get throws unless pk is text, so catalogueJson has to give each item one.
        const std::string pk = item["pk"].get<std::string>();
        for (auto [name, which] : {std::pair{"thumbnail", EpisodeFile::Thumbnail}, std::pair{"screenshot", EpisodeFile::Screenshot},
                                   std::pair{"video", EpisodeFile::Video}}) {
            std::error_code ec;
            auto file = content.episodeFile(pk, which);
            const auto size = file ? std::filesystem::file_size(*file, ec) : 0;
            // A missing or unreadable file is null, which the page can tell from an empty file's
            // 0.
            item[std::string(name) + "_bytes"] = file && !ec ? nlohmann::json(size) : nlohmann::json(nullptr);
        }
    }
    return json(200, body);
}

AdminResponse AdminConsole::picture(const AdminRequest& request)
{
    const std::string kind = queryValue(request, "kind");
    // With other kinds refused here, the choice below may treat whatever is not a thumbnail as a
    // screenshot.
    if (kind != "thumbnail" && kind != "screenshot")
        return error(400, "kind must be thumbnail or screenshot");
    auto file = ContentStore(m_settings.contentDir)
                    .episodeFile(queryValue(request, "pk"), kind == "thumbnail" ? EpisodeFile::Thumbnail : EpisodeFile::Screenshot);
    // An unknown episode, a missing file and a picture over the limit all end in the same 404.
    auto bytes = file ? readSmallFile(file->string(), kMaxPicture) : std::nullopt;
    if (!bytes)
        return error(404, "no such picture");
    return {200, "image/png", std::move(*bytes), {}};
}

AdminResponse AdminConsole::unpublish(const AdminRequest& request)
{
    // Both fields must be present and text before they are read, as get would throw on another
    // type.
    auto body = parseJsonObject(request.body, nullptr);
    if (!body || !body->contains("id") || !(*body)["id"].is_string() || !body->contains("language")
        || !(*body)["language"].is_string())
        return error(400, "expected {\"id\": text, \"language\": text}");
    const std::string id = (*body)["id"].get<std::string>(), language = (*body)["language"].get<std::string>();
    UnpublishResult result = m_studio.unpublish(id, language);
    // The studio wrapper picks the status and the message; both go to the client unchanged, and
    // the log gets them too.
    if (!result.done) {
        m_log("admin: unpublishing refused or failed (" + std::to_string(result.status) + "): " + result.message);
        return error(result.status, result.message);
    }
    m_log("admin: unpublished " + id + " (" + language + ")");
    return json(200, {{"unpublished", id}, {"language", language}, {"message", result.message}});
}

// Tells the page what it needs before sending: how many devices there are, the alert's title and
// the same byte limit that push enforces.
AdminResponse AdminConsole::pushInfo()
{
    auto count = m_queries.deviceCount();
    if (!count)
        return error(500, "the devices could not be read");
    return json(200, {{"devices", *count}, {"max_bytes", m_settings.pushMaxBytes}, {"title", kAlertTitle}});
}

AdminResponse AdminConsole::push(const AdminRequest& request)
{
    auto body = parseJsonObject(request.body, nullptr);
    if (!body || !body->contains("message") || !(*body)["message"].is_string())
        return error(400, "expected {\"message\": text}");
    // Trimming comes before the checks, so a message of blanks counts as empty and surrounding
    // blanks do not use up the limit.
    const std::string message = trimmed((*body)["message"].get<std::string>());
    if (message.empty())
        return error(400, "the message is empty");
    // The limit counts bytes, not letters: a Cyrillic letter takes 2 bytes in UTF-8, so 500 of
    // them fill a limit of 1000.
    if (message.size() > m_settings.pushMaxBytes)
        return error(400, "the message is longer than " + std::to_string(m_settings.pushMaxBytes) + " bytes");
    if (!isMessageText(message))
        return error(400, "the message holds control characters");
    // The tokens are read only once the message has passed, so a refused message costs no database
    // query.
    auto tokens = m_queries.deviceTokens();
    if (!tokens)
        return error(500, "the devices could not be read");
    PushOutcome outcome = m_relay.send(*tokens, message);
    m_log("admin: push message of " + std::to_string(message.size()) + " bytes: sent to " + std::to_string(outcome.sent)
          + " device(s), " + std::to_string(outcome.failed) + " failed, " + std::to_string(outcome.skipped) + " skipped"
          + (outcome.problem.empty() ? "" : " (" + outcome.problem + ")"));
    // 502 is for a complete failure only: 0 sent and 2 failed gives 502, while 3 sent and 2 failed
    // gives 200 with both counts. With no devices nothing fails, so that is 200 too.
    return json(outcome.failed && !outcome.sent ? 502 : 200,
                {{"sent", outcome.sent}, {"failed", outcome.failed}, {"skipped", outcome.skipped},
                 {"problem", outcome.problem}});
}

} // namespace lumetta::server::admin
