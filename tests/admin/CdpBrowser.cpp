/*
 * Starts Chromium as a child process and drives it with JSON commands over two pipes. A reader
 * thread cuts the incoming bytes into messages and queues them under one mutex; a caller writes a
 * command with a fresh id and then searches that queue for the answer with the same id, while a
 * wait for an event searches it by name. Pages are sessions on this one connection, and their
 * navigation, clicks, typing and screenshots are built from commands and evaluated JavaScript. The
 * browser must outlive its pages, because each holds a reference to it.
 */
#include "CdpBrowser.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumetta::admin::testing {

namespace fs = std::filesystem;

namespace {

std::string findChromium()
{
    // An empty variable counts as unset. A set one is returned without a look at the file, so a
    // wrong path only shows up when launch tries to run it.
    if (const char* set = std::getenv("LUMETTA_CHROMIUM"); set && *set)
        return set;
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    // The order of directories outranks the order of names: chromium-browser in the first
    // directory wins over chromium in the second.
    for (std::string dir; std::getline(dirs, dir, ':');)
        for (const char* name : {"chromium", "chromium-browser"}) {
            const fs::path candidate = fs::path(dir) / name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate.string();
        }
    return {};
}

// A descriptor moved to 10 or above, so that placing the pipe ends on 3 and 4 in the child
// never overwrites one with the other.
int high(int fd)
{
    // The copy is close-on-exec, so the child does not inherit the parent's pipe ends. The
    // duplicates that launch places on 3 and 4 do not carry that flag and survive the exec.
    int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
    ::close(fd);
    return moved;
}

} // namespace

std::unique_ptr<CdpBrowser> CdpBrowser::launch(std::string* why)
{
    const std::string chromium = findChromium();
    if (chromium.empty()) {
        *why = "no Chromium: install Debian's chromium or set LUMETTA_CHROMIUM to its program";
        return nullptr;
    }
    // From here on an early return runs the destructor, which checks each member for its unset
    // value (-1 or empty) and so cleans up only what was made. Plain new is used because
    // make_unique cannot reach the private constructor.
    std::unique_ptr<CdpBrowser> browser(new CdpBrowser);
    std::string pattern = (fs::temp_directory_path() / "lumetta-chromium-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        *why = "no temporary directory";
        return nullptr;
    }
    browser->m_profile = pattern;

    int toBrowser[2], fromBrowser[2];
    if (::pipe(toBrowser) != 0 || ::pipe(fromBrowser) != 0) {
        *why = "no pipe";
        return nullptr;
    }
    const int childReads = high(toBrowser[0]), childWrites = high(fromBrowser[1]);
    browser->m_toBrowser = high(toBrowser[1]);
    browser->m_fromBrowser = high(fromBrowser[0]);

    std::vector<std::string> args = {chromium,
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-extensions",
                                     "--disable-dev-shm-usage",
                                     "--mute-audio",
                                     "--hide-scrollbars",
                                     "--window-size=1280,1000",
                                     "--user-data-dir=" + browser->m_profile,
                                     "--remote-debugging-pipe"};
    // Chromium's sandbox refuses to run as root; elsewhere it stays on.
    if (::geteuid() == 0)
        args.push_back("--no-sandbox");
    args.push_back("about:blank");
    // The pointers refer into the strings of args, so args must not change after this loop.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The log lives in the profile directory and is removed with it.
    const std::string log = browser->m_profile + "/chromium.log";
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, childReads, 3);
    posix_spawn_file_actions_adddup2(&actions, childWrites, 4);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 makes the child the leader of a new group whose id is its own pid, which is what
    // lets the destructor signal -m_pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    pid_t pid = -1;
    // posix_spawn returns the error number itself instead of setting errno, hence strerror(rc)
    // below.
    const int rc = posix_spawn(&pid, chromium.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(childReads);
    ::close(childWrites);
    if (rc != 0) {
        *why = "cannot run " + chromium + ": " + std::strerror(rc);
        return nullptr;
    }
    browser->m_pid = pid;
    // The reader has to run before the first call, since it alone fills the queue in which call
    // looks for its answer.
    browser->m_reader = std::thread([b = browser.get()] { b->readLoop(); });
    // A started process may still fail to come up, so launch counts as successful only after one
    // answered command, with 30 s allowed for it.
    if (!browser->call("Browser.getVersion", Json::object(), "", 30s, why))
        return nullptr;
    return browser;
}

CdpBrowser::~CdpBrowser()
{
    if (m_toBrowser >= 0) {
        std::string ignored;
        call("Browser.close", Json::object(), "", 3s, &ignored);
        ::close(m_toBrowser);
    }
    if (m_pid > 0) {
        // Chromium and its helpers share its process group.
        for (int i = 0; i < 50; ++i) {
            // Up to 50 tries 20 ms apart give the browser about a second to leave by itself before
            // the whole group is killed.
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                break;
            }
            ::usleep(20'000);
        }
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // The reader ends when the browser's end of the pipe is closed, so the join comes after the
    // process is gone and before the descriptor it reads is closed.
    if (m_reader.joinable())
        m_reader.join();
    if (m_fromBrowser >= 0)
        ::close(m_fromBrowser);
    // With an error code remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ec;
    if (!m_profile.empty())
        fs::remove_all(m_profile, ec);
}

void CdpBrowser::readLoop()
{
    // Holds the unfinished tail between reads, as a read may end inside a message or bring
    // several. If one read brings {"id":1}, a NUL and {"id, the first message is queued and {"id
    // waits for the next bytes.
    std::string pending;
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(m_fromBrowser, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        pending.append(buffer, static_cast<size_t>(got));
        size_t end;
        while ((end = pending.find('\0')) != std::string::npos) {
            // With exceptions turned off, bad JSON comes back as a discarded value and is skipped,
            // so it cannot end the reader thread.
            auto message = Json::parse(pending.substr(0, end), nullptr, false);
            pending.erase(0, end + 1);
            if (message.is_discarded() || !message.is_object())
                continue;
            std::lock_guard lock(m_mutex);
            m_messages.push_back(std::move(message));
            m_arrived.notify_all();
        }
    }
    // Waiters are woken to see the flag; without this they would sleep until their time ran out.
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_arrived.notify_all();
}

std::optional<Json> CdpBrowser::call(const std::string& method, const Json& params, const std::string& session,
                                     std::chrono::milliseconds timeout, std::string* why)
{
    int id = 0;
    {
        std::lock_guard lock(m_mutex);
        id = m_nextId++;
    }
    Json message = {{"id", id}, {"method", method}, {"params", params}};
    if (!session.empty())
        message["sessionId"] = session;
    const std::string text = message.dump() + '\0';
    // A pipe may take only part of the text, so the rest is written in further turns.
    for (size_t sent = 0; sent < text.size();) {
        ssize_t n = ::write(m_toBrowser, text.data() + sent, text.size() - sent);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (why)
                *why = "the browser's pipe is closed";
            return std::nullopt;
        }
        sent += static_cast<size_t>(n);
    }
    // The answer may already be queued by now. That is why the loop searches first and waits
    // afterwards.
    std::unique_lock lock(m_mutex);
    // The deadline is fixed once, so a stream of unrelated messages that keeps waking this thread
    // does not extend the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
            if (!it->contains("id") || !(*it)["id"].is_number_integer() || (*it)["id"].get<int>() != id)
                continue;
            Json answer = std::move(*it);
            m_messages.erase(it);
            if (answer.contains("error")) {
                if (why)
                    *why = method + ": " + answer["error"].dump();
                return std::nullopt;
            }
            return answer.contains("result") ? answer["result"] : Json::object();
        }
        if (m_closed || m_arrived.wait_until(lock, deadline) == std::cv_status::timeout) {
            if (why)
                *why = method + ": " + (m_closed ? "the browser went away" : "no answer in time");
            return std::nullopt;
        }
    }
}

// Takes the oldest matching event out of the queue and leaves the others, so an event that arrived
// before this call is still found. The match function runs with the mutex held and must not call
// back into the browser.
std::optional<Json> CdpBrowser::waitEvent(const std::string& method, const std::function<bool(const Json&)>& match,
                                          std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        for (auto it = m_messages.begin(); it != m_messages.end(); ++it) {
            if (!it->contains("method") || (*it)["method"] != method)
                continue;
            Json params = it->value("params", Json::object());
            if (!match(params))
                continue;
            m_messages.erase(it);
            return params;
        }
        if (m_closed || m_arrived.wait_until(lock, deadline) == std::cv_status::timeout)
            return std::nullopt;
    }
}

std::unique_ptr<CdpPage> CdpBrowser::newPage()
{
    auto target = call("Target.createTarget", {{"url", "about:blank"}});
    if (!target)
        return nullptr;
    // With flatten, the page's commands and answers travel on this same pipe, told apart by the
    // sessionId that the answer supplies.
    auto attached = call("Target.attachToTarget", {{"targetId", (*target)["targetId"]}, {"flatten", true}});
    if (!attached)
        return nullptr;
    auto page = std::make_unique<CdpPage>(*this, (*attached)["sessionId"].get<std::string>());
    if (!page->call("Page.enable") || !page->call("Runtime.enable"))
        return nullptr;
    return page;
}

bool CdpPage::navigate(const std::string& url)
{
    auto done = call("Page.navigate", {{"url", url}});
    // A failed load is not an error answer: the command succeeds and names the failure in
    // errorText.
    if (!done || done->contains("errorText"))
        return false;
    return waitFor("document.readyState === 'complete'");
}

std::optional<Json> CdpPage::evaluate(const std::string& expression, std::string* why)
{
    // Returning by value gives a JSON copy of the result instead of a handle to an object inside
    // the page.
    auto result = m_browser.call("Runtime.evaluate",
                                 {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}}, m_session,
                                 15s, why);
    if (!result)
        return std::nullopt;
    if (result->contains("exceptionDetails")) {
        if (why)
            *why = (*result)["exceptionDetails"].dump();
        return std::nullopt;
    }
    // An undefined result has no value field and becomes JSON null, so a statement run for its
    // effect still returns something; none is kept for failures.
    const Json& value = (*result)["result"];
    return value.contains("value") ? value["value"] : Json(nullptr);
}

bool CdpPage::waitFor(const std::string& expression, std::chrono::milliseconds timeout)
{
    // The expression is tried at least once, even with a zero timeout. An evaluation that fails
    // counts as not yet true and is tried again.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    do {
        auto value = evaluate("!!(" + expression + ")");
        if (value && value->is_boolean() && value->get<bool>())
            return true;
        std::this_thread::sleep_for(50ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool CdpPage::click(const std::string& selector)
{
    // The box is measured after scrolling, in the viewport coordinates that mouse events use. An
    // element at x 100 and 40 wide is clicked at x 120.
    auto box = evaluate("(() => { const e = document.querySelector(" + jsString(selector)
                        + "); if (!e) return null; e.scrollIntoView({block: 'center'});"
                          " const r = e.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
    if (!box || !box->is_array())
        return false;
    const double x = (*box)[0].get<double>(), y = (*box)[1].get<double>();
    for (const char* type : {"mousePressed", "mouseReleased"})
        if (!call("Input.dispatchMouseEvent",
                  {{"type", type}, {"x", x}, {"y", y}, {"button", "left"}, {"clickCount", 1}}))
            return false;
    return true;
}

bool CdpPage::type(const std::string& selector, const std::string& text)
{
    if (!click(selector))
        return false;
    // The click gives the field the focus and select() marks its old content, so the inserted text
    // replaces it.
    if (!evaluate("document.querySelector(" + jsString(selector) + ").select()"))
        return false;
    return call("Input.insertText", {{"text", text}}).has_value();
}

std::optional<std::string> CdpPage::screenshot(const std::string& selector)
{
    Json params = {{"format", "png"}};
    if (!selector.empty()) {
        // The clip is given in document coordinates, so the scroll offsets are added to the
        // viewport box; click needs no such shift.
        auto box = evaluate("(() => { const e = document.querySelector(" + jsString(selector)
                            + "); if (!e) return null; e.scrollIntoView({block: 'center'});"
                              " const r = e.getBoundingClientRect();"
                              " return [r.x + scrollX, r.y + scrollY, r.width, r.height]; })()");
        if (!box || !box->is_array())
            return std::nullopt;
        params["clip"] = {{"x", (*box)[0]}, {"y", (*box)[1]}, {"width", (*box)[2]}, {"height", (*box)[3]}, {"scale", 1}};
        params["captureBeyondViewport"] = true;
    }
    auto shot = call("Page.captureScreenshot", params);
    if (!shot || !shot->contains("data"))
        return std::nullopt;
    return base64Decode((*shot)["data"].get<std::string>());
}

std::string base64Decode(const std::string& text)
{
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    unsigned bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = value(c);
        if (v < 0)
            continue;
        // Six bits enter per character and a byte leaves once eight are there. For "TWFu", T (19)
        // and W (22) give 1238 in 12 bits; shifted right by 4 that is 77, 'M', and 4 bits stay for
        // the next byte. Padding and line breaks have no value and are skipped.
        bits = (bits << 6) | static_cast<unsigned>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<char>((bits >> count) & 0xff));
        }
    }
    return out;
}

// A JSON string is also a JavaScript literal, with quotes and backslashes escaped, so any UTF-8
// text can be put into an expression.
std::string jsString(const std::string& text) { return Json(text).dump(); }

} // namespace lumetta::admin::testing
