#include "ServerSettings.h"

#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

namespace lumetta::server {

namespace {

std::optional<uint64_t> parseUnsigned(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

struct Limit {
    unsigned ServerSettings::*field;
    uint64_t most;
};

const std::map<std::string, Limit> kLimits = {
    {"max_connections", {&ServerSettings::maxConnections, 1'000'000}},
    {"per_address", {&ServerSettings::perAddress, 1'000'000}},
    {"idle_timeout", {&ServerSettings::idleTimeout, 86'400}},
    {"request_deadline", {&ServerSettings::requestDeadline, 86'400}},
    {"threads", {&ServerSettings::threads, 64}},
    {"max_catalogue_bytes", {&ServerSettings::maxCatalogueBytes, 1u << 30}},
};

// Applies one named setting given as text (a flag's value); false with a message when it is bad.
bool applyText(ServerSettings& s, const std::string& name, const std::string& value, std::string& message)
{
    if (name == "port") {
        auto port = parseUnsigned(value);
        if (!port || *port > 65535) {
            message = "bad port: " + value;
            return false;
        }
        s.port = static_cast<int>(*port);
    } else if (name == "rate") {
        auto rate = parseUnsigned(value);
        if (!rate) {
            message = "bad rate: " + value;
            return false;
        }
        s.rate = *rate;
    } else if (auto limit = kLimits.find(name); limit != kLimits.end()) {
        auto number = parseUnsigned(value);
        if (!number || *number < 1 || *number > limit->second.most) {
            message = "bad " + name + ": " + value + " (1 to " + std::to_string(limit->second.most) + ")";
            return false;
        }
        s.*(limit->second.field) = static_cast<unsigned>(*number);
    } else if (name == "bind") {
        s.bind = value;
    } else if (name == "content") {
        s.contentDir = value;
    } else if (name == "db") {
        s.dbPath = value;
    } else if (name == "app_key") {
        s.appKey = value;
    } else if (name == "admob_unit") {
        s.admobUnit = value;
    } else {
        message = "unknown setting: " + name;
        return false;
    }
    if (value.empty() && name != "app_key") {
        message = "empty value for " + name;
        return false;
    }
    return true;
}

bool applyConfigFile(ServerSettings& s, const std::string& path, std::string& message)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = "cannot read config file: " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        message = "config file is not a JSON object: " + path;
        return false;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        std::string value;
        if (it.value().is_string())
            value = it.value().get<std::string>();
        else if (it.value().is_number_unsigned())
            value = std::to_string(it.value().get<uint64_t>());
        else {
            message = "config file: " + it.key() + " must be a string or a non-negative whole number";
            return false;
        }
        if (!applyText(s, it.key(), value, message)) {
            message = "config file: " + message;
            return false;
        }
    }
    return true;
}

const std::map<std::string, std::string> kFlags = {
    {"--port", "port"}, {"--bind", "bind"},       {"--content", "content"},       {"--db", "db"},
    {"--app-key", "app_key"}, {"--rate", "rate"}, {"--admob-unit", "admob_unit"},
    {"--max-connections", "max_connections"}, {"--per-address", "per_address"},
    {"--idle-timeout", "idle_timeout"}, {"--request-deadline", "request_deadline"}, {"--threads", "threads"},
    {"--max-catalogue-bytes", "max_catalogue_bytes"},
};

} // namespace

CommandLine parseCommandLine(const std::vector<std::string>& args)
{
    CommandLine result;
    auto fail = [&](std::string message) {
        result.action = CommandAction::Error;
        result.message = std::move(message);
        return result;
    };

    std::vector<std::pair<std::string, std::string>> flags;
    std::optional<std::string> configPath;
    size_t i = 0;
    if (!args.empty() && args[0] == "export") {
        if (args.size() < 2 || args[1].rfind("--", 0) == 0)
            return fail("export needs a target directory");
        result.action = CommandAction::Export;
        result.exportDir = args[1];
        i = 2;
    }
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            result.action = CommandAction::Help;
            return result;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        if (name != "--config" && !kFlags.count(name))
            return fail("unknown option: " + arg);
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return fail("missing value for " + name);
            value = args[++i];
        }
        if (name == "--config")
            configPath = value;
        else
            flags.emplace_back(kFlags.at(name), value);
    }

    std::string message;
    if (configPath && !applyConfigFile(result.settings, *configPath, message))
        return fail(message);
    for (auto& [name, value] : flags)
        if (!applyText(result.settings, name, value, message))
            return fail(message);
    return result;
}

std::string usageText()
{
    return "usage: lumetta-server [options]\n"
           "       lumetta-server export DIR [options]\n"
           "\n"
           "Serves the Lumetta catalogue, pictures, videos and lists, and takes the analytics\n"
           "and push-device posts. 'export DIR' writes every GET path as a static tree instead.\n"
           "\n"
           "options:\n"
           "  --port N           port to listen on (default 8080)\n"
           "  --bind ADDR        address to listen on (default 127.0.0.1)\n"
           "  --content DIR      content directory (default ./content)\n"
           "  --db FILE          SQLite database for analytics and devices (default ./lumetta-server.db)\n"
           "  --app-key KEY      X-ZUMO-APPLICATION key of the device table\n"
           "  --rate N           send videos at N bytes per second (default 0: unthrottled)\n"
           "  --admob-unit ID    ad unit id answered at /admob/lumettaandroid\n"
           "  --max-connections N\n"
           "                     open connections at most (default 4096)\n"
           "  --per-address N    open connections from one client address (default 64)\n"
           "  --idle-timeout S   close a connection silent for S seconds (default 30)\n"
           "  --request-deadline S\n"
           "                     close a connection whose request header and body take\n"
           "                     longer than S seconds to arrive (default 30)\n"
           "  --threads N        event loops (default 4)\n"
           "  --max-catalogue-bytes N\n"
           "                     read catalogue.json only up to N bytes (default 67108864)\n"
           "  --config FILE      JSON file with the same settings (port, bind, content, db,\n"
           "                     app_key, rate, admob_unit, max_connections, per_address,\n"
           "                     idle_timeout, request_deadline, threads,\n"
           "                     max_catalogue_bytes); flags win over it\n"
           "  --help             this text\n";
}

std::string describeSecret(const std::string& secret)
{
    if (secret.empty())
        return "not set";
    return "set (" + std::to_string(secret.size()) + " characters)";
}

} // namespace lumetta::server
