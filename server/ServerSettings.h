// Settings of lumetta-server: flags, over an optional JSON config file, over the defaults.
//
//   auto parsed = parseCommandLine({"--port", "9000", "--content", "build/content"});
//   if (parsed.action == CommandAction::Serve) run(parsed.settings);
//
// The config file holds the same names as the flags, with underscores:
//   {"port": 8080, "bind": "127.0.0.1", "content": "content", "db": "lumetta.db",
//    "app_key": "...", "rate": 0, "admob_unit": "..."}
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
