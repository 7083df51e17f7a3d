// Settings of lumetta-server: flags, over an optional JSON config file, over the defaults.
//
//   auto parsed = parseCommandLine({"--port", "9000", "--content", "build/content"});
//   if (parsed.action == CommandAction::Serve) run(parsed.settings);
//
// The config file holds the same names as the flags, with underscores:
//   {"port": 8080, "bind": "127.0.0.1", "content": "content", "db": "lumetta.db",
//    "app_key": "...", "rate": 0, "admob_unit": "...", "max_connections": 4096,
//    "per_address": 64, "idle_timeout": 30, "request_deadline": 30, "threads": 4,
//    "max_catalogue_bytes": 67108864}
// Flags win over the file, whatever their order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace lumetta::server {

struct ServerSettings {
    int port = 8080;
    std::string bind = "127.0.0.1";
    std::string contentDir = "content";
    std::string dbPath = "lumetta-server.db";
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
    unsigned maxCatalogueBytes = 64 * 1024 * 1024;   // a larger catalogue.json is not read
};

enum class CommandAction { Serve, Export, Help, Error };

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
