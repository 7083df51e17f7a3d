// Settings of lumetta-server: flags, over an optional JSON config file, over the defaults.
//
//   auto parsed = parseCommandLine({"--port", "9000", "--content", "build/content"});
//   if (parsed.action == CommandAction::Serve) run(parsed.settings);
//
// The config file holds the same names as the flags, with underscores:
//   {"port": 8080, "bind": "127.0.0.1", "content": "content", "db": "lumetta.db",
//    "app_key": "...", "rate": 0, "admob_unit": "...", "max_connections": 4096,
//    "per_address": 64, "idle_timeout": 30, "request_deadline": 30, "threads": 4,
//    "db_password_file": "...", "db_pool": 4, "db_connect_timeout": 5,
//    "admin_port": 8090, "admin_bind": "127.0.0.1", "admin_password_file": "...", "admin_idle": 900,
//    "max_target": 8192, "max_header_bytes": 16384, "max_headers": 100, "cache_mb": 64,
//    "max_catalogue_bytes": 67108864,
//    "studio": "...", "push_relay": "...", "chartjs": "...", ...}
// Flags win over the file, whatever their order.
//
//   lumetta-server admin-password [--admin-password-file FILE]   sets the studio console's password
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumetta::server {

// The build's own lumetta-studio, else "lumetta-studio" from PATH.
std::string defaultStudioProgram();

struct ServerSettings {
    int port = 8080;
    std::string bind = "127.0.0.1";
    std::string contentDir = "content";
    // A SQLite file, or a PostgreSQL connection string "postgresql://user@host:port/dbname"
    // shared by several instances. Its password never comes from here (the command line shows
    // in every process list): it comes from dbPasswordFile or $LUMETTA_DB_PASSWORD.
    std::string dbPath = "lumetta-server.db";
    std::string dbPasswordFile;
    unsigned dbPool = 4;             // PostgreSQL connections of this instance
    unsigned dbConnectTimeout = 5;   // seconds for one connection attempt to the database
    // X-ZUMO-APPLICATION of the push back end's device table; 32 letters and digits.
    std::string appKey = "LumettaDemoPushKey0123456789abcd";
    // Bytes per second for video answers; 0 sends as fast as the socket takes them.
    uint64_t rate = 0;
    // The AdMob unit id handed to the app; 15 lowercase hex digits.
    std::string admobUnit = "a3f09c1e5b7d240";

    // What slow, idle or greedy clients may hold. A connection waiting for its client costs no
    // thread; these bound what they cost in sockets and time.
    unsigned maxConnections = 4096;
    unsigned perAddress = 64;        // open connections from one client address
    unsigned idleTimeout = 30;       // seconds without a byte either way before a connection is closed
    unsigned requestDeadline = 30;   // seconds for a request's whole header and body to arrive
    unsigned threads = 4;            // event loops sharing the listening socket

    // What one request's head may hold: a longer target is answered 414, larger or more header
    // fields 431.
    unsigned maxTarget = 8192;       // bytes of the request target
    unsigned maxHeaderBytes = 16384; // bytes of all header field lines together
    unsigned maxHeaders = 100;       // header field lines
    // Memory for small files (lists, pictures) answered without reading them each time; 0: none.
    unsigned cacheMb = 64;
    unsigned maxCatalogueBytes = 64 * 1024 * 1024;   // a larger catalogue.json is not read

    // The studio console: off unless a port is given (0 takes any free port).
    int adminPort = -1;
    std::string adminBind = "127.0.0.1";
    // The console password's Argon2id hash, written by `lumetta-server admin-password`, mode 0600.
    std::string adminPasswordFile = "lumetta-server.password";
    unsigned adminIdle = 900;        // seconds without a request before a console session ends
    bool adminSecureCookie = false;  // the console is reached over HTTPS (a proxy in front)
    std::string studio = defaultStudioProgram();   // the studio's program, for the catalogue page
    unsigned studioTimeout = 60;     // seconds a studio command may run
    unsigned studioMaxOutput = 4 * 1024 * 1024;    // bytes of a studio command's output read
    // Where push messages go to reach the devices (the networks' stand-in's relay locally).
    std::string pushRelay = "http://127.0.0.1:8081/push";
    unsigned pushMaxBytes = 1000;    // bytes of a push message's text
    unsigned adminMaxDays = 366;     // days one usage or devices view may span
    unsigned adminMaxSeries = 40;    // lines of one usage chart; the busiest are kept
    unsigned adminMaxRows = 200'000; // (day, event) rows one usage view reads from the database
    std::string chartjs = "/usr/share/javascript/chart.js/chart.min.js";   // Debian's libjs-chart.js
};

enum class CommandAction { Serve, Export, AdminPassword, Help, Error };

struct CommandLine {
    CommandAction action = CommandAction::Serve;
    ServerSettings settings;
    std::string exportDir;   // for CommandAction::Export
    std::string message;     // for CommandAction::Error: what was wrong
};

CommandLine parseCommandLine(const std::vector<std::string>& args);

std::string usageText();

// "set (32 characters)" or "not set": what the log may say about a secret.
std::string describeSecret(const std::string& secret);

} // namespace lumetta::server
