/*
 * Carries the studio console over HTTP. start() gives the HTTP server its callbacks: one bounds
 * the body, one turns a request into an AdminRequest, passes it to the console, logs a line and
 * moves the answer back, and one forwards the server's own log text. The last two hold `this`, so
 * the listener must stay in place while the server runs, and the console must outlive the
 * listener. The parsing helpers keep no state.
 */
#include "AdminListener.h"

#include <cctype>

#include "HttpServer.h"
#include "HttpText.h"

namespace lumetta::server::admin {

namespace {

http::HttpServerSettings listenerSettings(const std::string& bind, int port)
{
    http::HttpServerSettings settings;
    settings.bind = bind;
    settings.port = port;
    settings.threads = 4;
    settings.maxConnections = 32;
    settings.perAddress = 16;
    settings.idleTimeout = 30;
    settings.requestDeadline = 30;
    // With 64 KiB a body and 32 connections this is 4 * 65536 * 32 = 8 MiB, and it follows when
    // either bound changes.
    settings.bodyBudget = 4 * kMaxAdminBody * settings.maxConnections;
    // The console writes its own line a request (method, path, status), never a query, which may
    // hold what a studio typed.
    settings.logRequests = false;
    return settings;
}

std::string lower(std::string text)
{
    // std::tolower is undefined for negative values, hence the step through unsigned char for
    // bytes from 0x80 up.
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The path arrives decoded, so a %0A in it is a real line break by now; turning control bytes into
// '?' keeps a request on one log line, and the cut bounds its length.
std::string printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text.substr(0, 200))
        out.push_back(c < 0x20 || c == 0x7f ? '?' : static_cast<char>(c));
    return out;
}

// A '%' without two hex digits after it is kept as it stands, so "50%" stays "50%", while "%20"
// becomes 2 * 16 + 0 = 32, a space.
std::string decodeComponent(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && http::hexDigit(text[i + 1]) >= 0
                   && http::hexDigit(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(http::hexDigit(text[i + 1]) * 16 + http::hexDigit(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

AdminRequest adminRequestOf(const http::HttpRequest& request)
{
    AdminRequest out;
    out.method = request.method;
    out.path = request.path;
    out.query = parseQuery(request.query);
    // Names are lowered because AdminRequest::header() looks them up that way; fields that differ
    // only in case therefore share one entry.
    for (const auto& [name, value] : request.headers) {
        auto key = lower(name);
        auto it = out.headers.find(key);
        if (it == out.headers.end())
            out.headers.emplace(std::move(key), value);
        else
            it->second += ", " + value;
    }
    // Needs the header map that the loop above fills.
    out.cookies = parseCookieHeader(out.header("cookie"));
    out.body = request.body;
    out.peer = request.peer;
    return out;
}

} // namespace

std::map<std::string, std::string> parseQuery(std::string_view query)
{
    std::map<std::string, std::string> out;
    // Pairs are split before they are decoded, so an encoded '&' or '=' stays inside its value:
    // "a=1%262&&a=3&b" gives a = "1&2" and b = "", as emplace leaves an existing name alone.
    while (!query.empty()) {
        size_t end = query.find('&');
        std::string_view pair = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view() : query.substr(end + 1);
        if (pair.empty())
            continue;
        size_t equals = pair.find('=');
        std::string name = decodeComponent(pair.substr(0, equals));
        std::string value = equals == std::string_view::npos ? std::string() : decodeComponent(pair.substr(equals + 1));
        out.emplace(std::move(name), std::move(value));
    }
    return out;
}

AdminListener::AdminListener(AdminConsole& console, std::function<void(const std::string&)> log)
    : m_console(console)
    , m_log(std::move(log))
{
}

AdminListener::~AdminListener() { stop(); }

bool AdminListener::start(const std::string& bind, int port, std::string* error)
{
    http::HttpService service{
        .screen = [](const http::HttpRequest&) { return http::BodyPlan{.limit = kMaxAdminBody}; },
        .handle =
            [this](const http::HttpRequest& request) {
                AdminResponse answer = m_console.handle(adminRequestOf(request));
                m_log("admin: " + printable(request.method) + " " + printable(request.path) + " "
                      + std::to_string(answer.status));
                auto response = http::HttpResponse::text(answer.status, std::move(answer.body), answer.contentType);
                for (auto& field : answer.headers)
                    response.headers.push_back(std::move(field));
                return response;
            },
    };
    m_http = std::make_unique<http::HttpServer>(listenerSettings(bind, port), std::move(service),
                                                [this](std::string_view lines) {
                                                    // One line a call: the layer's own lines end in '\n'.
                                                    std::string text(lines);
                                                    while (!text.empty() && text.back() == '\n')
                                                        text.pop_back();
                                                    if (!text.empty())
                                                        m_log(text);
                                                });
    std::string why;
    if (!m_http->open(&why)) {
        // Dropped again, so that stop() and the destructor find nothing to close.
        m_http.reset();
        if (error)
            *error = "the studio console cannot listen on " + bind + ":" + std::to_string(port) + ": " + why;
        return false;
    }
    // Asked of the server, since a requested port of 0 leaves the choice to the system.
    m_port = m_http->port();
    return true;
}

void AdminListener::stop()
{
    if (m_http)
        m_http->stop();
    m_http.reset();
}

} // namespace lumetta::server::admin
