// The studio console: its page, its assets and its JSON API, as one function from a request to
// an answer (see AdminRequest.h); AdminListener carries it over HTTP on its own port.
//
//   std::string error;
//   auto console = AdminConsole::create(settings, db, log, &error);   // none: no password set, ...
//   AdminResponse answer = console->handle(request);
//
// Paths: /admin/ (the page), /admin/console.js, /admin/console.css, /admin/chart.js, and
// /admin/api/{login, session, logout, usage, usage.csv, devices, catalogue, picture,
// unpublish, push}. Every API path but login wants a live session's cookie; every POST also
// wants JSON and the session's CSRF token in X-CSRF-Token.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "AdminRequest.h"
#include "ConsoleSessions.h"
#include "storage/Storage.h"
#include "LoginThrottle.h"
#include "PushRelay.h"
#include "ServerSettings.h"
#include "StudioCatalogue.h"
#include "UsageQueries.h"

namespace lumetta::server::admin {

class AdminConsole {
public:
    using Clock = std::chrono::steady_clock;
    using Log = std::function<void(const std::string&)>;

    static constexpr const char* kCookie = "lumetta_console";

    // None with the reason when the console cannot be offered: no password hash, a password
    // file open to others, a relay that is no address. The chart library missing is only
    // logged: the page then shows its tables without charts.
    static std::unique_ptr<AdminConsole> create(const ServerSettings& settings, Storage& storage, Log log,
                                                std::string* error,
                                                std::function<Clock::time_point()> now = [] { return Clock::now(); });

    AdminResponse handle(const AdminRequest& request);

    // The hash from the settings' password file; none with the whole refusal to show otherwise.
    static std::optional<std::string> passwordHash(const ServerSettings& settings, std::string* error);

private:
    AdminConsole(const ServerSettings& settings, Storage& storage, Log log, std::string passwordHash,
                 std::optional<std::string> chartLibrary, std::function<Clock::time_point()> now);

    AdminResponse login(const AdminRequest& request);
    AdminResponse api(const AdminRequest& request, const ConsoleSessions::Session& session);
    AdminResponse usage(const AdminRequest& request, bool csv);
    AdminResponse devices(const AdminRequest& request);
    AdminResponse catalogue();
    AdminResponse picture(const AdminRequest& request);
    AdminResponse unpublish(const AdminRequest& request);
    AdminResponse pushInfo();
    AdminResponse push(const AdminRequest& request);
    std::string cookie(const std::string& value, bool secure, bool clear) const;

    ServerSettings m_settings;
    Log m_log;
    std::string m_passwordHash;
    std::optional<std::string> m_chartLibrary;
    UsageQueries m_queries;
    ConsoleSessions m_sessions;
    LoginThrottle m_throttle;
    StudioCatalogue m_studio;
    PushRelay m_relay;
};

} // namespace lumetta::server::admin
