// The whole studio side on loopback, in-process: lumetta-server on a copy of the demo content
// with a fresh database, the networks' stand-in as the push relay, and the studio console on
// its own port with a password set. The console's clock can be moved on, so that a session's
// idle time or a login's wait passes without waiting for it.
//
//   ConsoleFixture f;
//   f.postAnalytics("device-a", {{"2014-2-24", {{"Загрузка: laboratory_day", 2}}}});
//   f.advance(std::chrono::seconds(901));       // every console session has now idled out
#pragma once

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "AdminConsole.h"
#include "AdminListener.h"
#include "LumettaServer.h"
#include "NetworksStandIn.h"
#include "PasswordFile.h"
#include "PasswordHash.h"
#include "SqliteStorage.h"
#include "StandInServer.h"

namespace lumetta::admin::testing {

namespace fs = std::filesystem;

class ConsoleFixture {
public:
    static constexpr const char* kPassword = "studio-secret-2014";
    // The push back end's key as the app's own settings hold it, so that the app registers.
    static std::string appKey()
    {
        std::ifstream in(std::string(LUMETTA_RESOURCES_DIR) + "/settings.json");
        std::stringstream text;
        text << in.rdbuf();
        auto settings = nlohmann::json::parse(text.str(), nullptr, false);
        if (settings.is_object() && settings.contains("pushApplicationKey") && settings["pushApplicationKey"].is_string())
            return settings["pushApplicationKey"].get<std::string>();
        return "LumettaDemoPushKey0123456789abcd";
    }
    static constexpr unsigned kIdleSeconds = 900;

    struct Options {
        std::string studio;   // the studio program; empty: none that runs
    };

    ConsoleFixture()
        : ConsoleFixture(Options{})
    {
    }

    explicit ConsoleFixture(Options options)
    {
        std::string pattern = (fs::temp_directory_path() / "lumetta-console-test-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
        content = m_dir / "content";
        std::error_code ec;
        fs::copy(LUMETTA_CONTENT_DIR, content, fs::copy_options::recursive, ec);
        settings.port = 0;
        settings.contentDir = content.string();
        settings.dbPath = (m_dir / "server.db").string();
        settings.appKey = appKey();
        settings.threads = 2;
        settings.adminPort = 0;
        settings.adminIdle = kIdleSeconds;
        settings.adminPasswordFile = (m_dir / "console.password").string();
        settings.studio = options.studio.empty() ? (m_dir / "no-studio-here").string() : options.studio;
        settings.studioTimeout = 20;

        m_networks = std::make_unique<networks::StandInServer>(m_standIn);
        if (auto port = m_networks->start("127.0.0.1", 0))
            settings.pushRelay = "http://127.0.0.1:" + std::to_string(*port) + "/push";
        networksPort = m_networks ? std::stoi(settings.pushRelay.substr(settings.pushRelay.rfind(':') + 1)) : 0;

        auto hash = server::admin::hashPassword(kPassword);
        if (!hash || !server::admin::writePasswordFile(settings.adminPasswordFile, *hash, &problem))
            return;
        m_server = std::make_unique<server::LumettaServer>(settings, m_serverLog);
        if (!m_server->open(&problem))
            return;
        m_serving = std::thread([this] { m_server->serve(); });
        auto log = [this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log << line << "\n";
        };
        m_console = server::admin::AdminConsole::create(settings, m_server->storage(), log, &problem,
                                                        [this] { return now(); });
        if (!m_console)
            return;
        m_listener = std::make_unique<server::admin::AdminListener>(*m_console, log);
        if (!m_listener->start("127.0.0.1", 0, &problem))
            return;
        m_ready = true;
    }

    ~ConsoleFixture()
    {
        if (m_listener)
            m_listener->stop();
        if (m_serving.joinable()) {
            m_server->stop();
            m_serving.join();
        }
        if (m_networks)
            m_networks->stop();
        std::error_code ec;
        if (!m_dir.empty())
            fs::remove_all(m_dir, ec);
    }

    bool ready() const { return m_ready; }
    int publicPort() const { return m_server->port(); }
    int adminPort() const { return m_listener->port(); }
    std::string consoleUrl() const { return "http://127.0.0.1:" + std::to_string(adminPort()) + "/admin/"; }

    httplib::Client publicClient() const { return client(publicPort()); }
    httplib::Client adminClient() const { return client(adminPort()); }

    // The console's lines so far.
    std::string log()
    {
        std::lock_guard lock(m_logMutex);
        return m_log.str();
    }

    void advance(std::chrono::steady_clock::duration by) { m_skew += std::chrono::duration_cast<std::chrono::milliseconds>(by).count(); }

    // A post in the app's format to the public port; true when it is stored.
    bool postAnalytics(const std::string& device, const nlohmann::json& data)
    {
        nlohmann::json body = {{"identifier", device}, {"appname", "Lumetta"}, {"platform", "Android"}, {"data", data}};
        auto res = publicClient().Post("/analytics/", body.dump(), "application/json");
        return res && res->status == 200;
    }

    // The device table's registration, as the app sends it.
    bool registerDevice(const std::string& token)
    {
        nlohmann::json body = {{"identifier", token}, {"language", "ru"}, {"device", "Desktop"}, {"version", "1"}};
        httplib::Headers headers = {{"X-ZUMO-APPLICATION", settings.appKey}};
        auto res = publicClient().Post("/tables/devices_android", headers, body.dump(), "application/json");
        return res && res->status == 201;
    }

    server::Database& database() { return dynamic_cast<server::SqliteStorage&>(m_server->storage()).database(); }
    networks::NetworksStandIn& standIn() { return m_standIn; }

    server::ServerSettings settings;
    fs::path content;
    int networksPort = 0;
    std::string problem;

private:
    static httplib::Client client(int port)
    {
        httplib::Client c("127.0.0.1", port);
        c.set_read_timeout(20, 0);
        return c;
    }

    std::chrono::steady_clock::time_point now() const
    {
        return std::chrono::steady_clock::now() + std::chrono::milliseconds(m_skew.load());
    }

    fs::path m_dir;
    std::ostringstream m_serverLog;
    std::mutex m_logMutex;
    std::ostringstream m_log;
    std::atomic<int64_t> m_skew{0};
    networks::NetworksStandIn m_standIn{networks::StandInOptions{}};
    std::unique_ptr<networks::StandInServer> m_networks;
    std::unique_ptr<server::LumettaServer> m_server;
    std::thread m_serving;
    std::unique_ptr<server::admin::AdminConsole> m_console;
    std::unique_ptr<server::admin::AdminListener> m_listener;
    bool m_ready = false;
};

} // namespace lumetta::admin::testing
