// Headless Chromium driven over its DevTools protocol through a pipe (--remote-debugging-pipe:
// JSON messages ended by a NUL on descriptors 3 and 4), so no port and no WebSocket are needed.
//
//   std::string why;
//   auto browser = CdpBrowser::launch(&why);          // Chromium from $LUMETTA_CHROMIUM or PATH
//   auto page = browser->newPage();
//   page->navigate("http://127.0.0.1:1234/admin/");
//   page->waitFor("document.body.dataset.ready === 'yes'");
//   page->click("#login-button");
//   auto png = page->screenshot("#usage-chart");       // PNG bytes
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace lumetta::admin::testing {

using Json = nlohmann::json;
using namespace std::chrono_literals;

class CdpPage;

class CdpBrowser {
public:
    // None with the reason when no Chromium is found or it does not start.
    static std::unique_ptr<CdpBrowser> launch(std::string* why);
    ~CdpBrowser();
    CdpBrowser(const CdpBrowser&) = delete;
    CdpBrowser& operator=(const CdpBrowser&) = delete;

    // The command's result, or none (with the error in *why) on an error answer or a time-out.
    std::optional<Json> call(const std::string& method, const Json& params = Json::object(),
                             const std::string& session = "", std::chrono::milliseconds timeout = 15s,
                             std::string* why = nullptr);
    // The first event of that name (since the last take) whose params satisfy `match`.
    std::optional<Json> waitEvent(const std::string& method, const std::function<bool(const Json&)>& match,
                                  std::chrono::milliseconds timeout = 15s);

    std::unique_ptr<CdpPage> newPage();
    const std::string& profileDir() const { return m_profile; }

private:
    CdpBrowser() = default;
    void readLoop();

    int m_pid = -1;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    std::string m_profile;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::deque<Json> m_messages;
    bool m_closed = false;
    int m_nextId = 1;
};

class CdpPage {
public:
    CdpPage(CdpBrowser& browser, std::string session)
        : m_browser(browser)
        , m_session(std::move(session))
    {
    }

    bool navigate(const std::string& url);
    // The expression's value (promises awaited), or none when it threw.
    std::optional<Json> evaluate(const std::string& expression, std::string* why = nullptr);
    // Polls the expression until it is truthy.
    bool waitFor(const std::string& expression, std::chrono::milliseconds timeout = 10s);
    // A real mouse click in the middle of the first element the selector finds.
    bool click(const std::string& selector);
    // Clicks into the field, selects what it holds and types the text over it.
    bool type(const std::string& selector, const std::string& text);
    // PNG bytes of the element's box (or the whole view when the selector is empty).
    std::optional<std::string> screenshot(const std::string& selector = "");

    CdpBrowser& browser() { return m_browser; }
    const std::string& session() const { return m_session; }

    std::optional<Json> call(const std::string& method, const Json& params = Json::object())
    {
        return m_browser.call(method, params, m_session);
    }

private:
    CdpBrowser& m_browser;
    std::string m_session;
};

std::string base64Decode(const std::string& text);
// A JavaScript string literal of the text.
std::string jsString(const std::string& text);

} // namespace lumetta::admin::testing
