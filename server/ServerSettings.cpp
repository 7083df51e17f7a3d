/*
 * Builds the server's settings from the command line and an optional JSON file. Both sources are
 * reduced to pairs of setting name and text, and applyText() is the one place that checks and
 * stores them, so a flag and a config key obey the same limits. The file is applied over the
 * defaults and the flags over the file. The first bad item ends the work with a message. A new
 * setting needs an entry in kLimits or kTexts, or its own branch in applyText(), plus a line in
 * kFlags and in the usage text.
 */
#include "ServerSettings.h"

#include <charconv>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

namespace lumetta::server {

namespace {

// Accepts decimal digits and nothing else: a sign, a space, a suffix or a value beyond 64 bits
// gives nullopt. This lets callers tell a bad number from a real 0.
std::optional<uint64_t> parseUnsigned(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so 12k
    // would pass as 12 without the check that the end was reached.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The inclusive range of one numeric setting and the member it is stored in. The pointer to member
// lets a single branch of applyText() serve every entry of kLimits.
struct Limit {
    unsigned ServerSettings::*field;
    uint64_t most;
    // Entries that give no minimum refuse 0. The table overrides this for max_target (64),
    // max_header_bytes (256) and cache_mb, where 0 is a legal value.
    uint64_t least = 1;
};

// Keys are the names used in the config file and on the right-hand side of kFlags. Every maximum
// has to fit in unsigned, because applyText() narrows the checked value to that type; the largest
// here is 1u << 30. Like the other maps in this file it is built during static initialization, so
// parseCommandLine() must not be called from another file's static initializer.
const std::map<std::string, Limit> kLimits = {
    {"max_connections", {&ServerSettings::maxConnections, 1'000'000}},
    {"per_address", {&ServerSettings::perAddress, 1'000'000}},
    {"idle_timeout", {&ServerSettings::idleTimeout, 86'400}},
    {"request_deadline", {&ServerSettings::requestDeadline, 86'400}},
    {"threads", {&ServerSettings::threads, 64}},
    {"max_target", {&ServerSettings::maxTarget, 1'048'576, 64}},
    {"max_header_bytes", {&ServerSettings::maxHeaderBytes, 1'048'576, 256}},
    {"max_headers", {&ServerSettings::maxHeaders, 10'000}},
    {"cache_mb", {&ServerSettings::cacheMb, 65'536, 0}},
    {"max_catalogue_bytes", {&ServerSettings::maxCatalogueBytes, 1u << 30}},
    {"db_pool", {&ServerSettings::dbPool, 256}},
    {"db_connect_timeout", {&ServerSettings::dbConnectTimeout, 600}},
    {"admin_idle", {&ServerSettings::adminIdle, 86'400}},
    {"studio_timeout", {&ServerSettings::studioTimeout, 3'600}},
    {"studio_max_output", {&ServerSettings::studioMaxOutput, 256 * 1024 * 1024}},
    {"push_max_bytes", {&ServerSettings::pushMaxBytes, 4'000}},
    {"admin_max_days", {&ServerSettings::adminMaxDays, 3'660}},
    {"admin_max_series", {&ServerSettings::adminMaxSeries, 500}},
    {"admin_max_rows", {&ServerSettings::adminMaxRows, 100'000'000}},
};

// Settings stored as they are given, with no check beyond the one for emptiness at the end of
// applyText(). A wrong path or address is therefore not noticed while parsing.
const std::map<std::string, std::string ServerSettings::*> kTexts = {
    {"bind", &ServerSettings::bind},
    {"content", &ServerSettings::contentDir},
    {"db", &ServerSettings::dbPath},
    {"db_password_file", &ServerSettings::dbPasswordFile},
    {"app_key", &ServerSettings::appKey},
    {"admob_unit", &ServerSettings::admobUnit},
    {"admin_bind", &ServerSettings::adminBind},
    {"admin_password_file", &ServerSettings::adminPasswordFile},
    {"studio", &ServerSettings::studio},
    {"push_relay", &ServerSettings::pushRelay},
    {"chartjs", &ServerSettings::chartjs},
};

// Applies one named setting given as text (a flag's value); false with a message when it is bad.
bool applyText(ServerSettings& s, const std::string& name, const std::string& value, std::string& message)
{
    if (name == "port") {
        auto port = parseUnsigned(value);
        // 0 is let through, as it asks for any free port. The upper bound has to be tested before
        // the cast to int, which could not hold every 64-bit value.
        if (!port || *port > 65535) {
            message = "bad port: " + value;
            return false;
        }
        s.port = static_cast<int>(*port);
    } else if (name == "rate") {
        // There is no upper limit: any number that fits in 64 bits is taken, and 0 means
        // unthrottled.
        auto rate = parseUnsigned(value);
        if (!rate) {
            message = "bad rate: " + value;
            return false;
        }
        s.rate = *rate;
    } else if (auto limit = kLimits.find(name); limit != kLimits.end()) {
        auto number = parseUnsigned(value);
        // Both ends are allowed. For threads the range is 1 to 64, so 64 is stored, while 65 gives
        // the message "bad threads: 65 (1 to 64)".
        if (!number || *number < limit->second.least || *number > limit->second.most) {
            message = "bad " + name + ": " + value + " (" + std::to_string(limit->second.least) + " to "
                + std::to_string(limit->second.most) + ")";
            return false;
        }
        s.*(limit->second.field) = static_cast<unsigned>(*number);
    } else if (name == "admin_port") {
        auto port = parseUnsigned(value);
        if (!port || *port > 65535) {
            message = "bad admin_port: " + value;
            return false;
        }
        s.adminPort = static_cast<int>(*port);
    } else if (name == "admin_secure_cookie") {
        // Only these two exact words count, so 1, yes or True is refused. A JSON boolean arrives
        // here already turned into one of them.
        if (value != "true" && value != "false") {
            message = "bad admin_secure_cookie: " + value + " (true or false)";
            return false;
        }
        s.adminSecureCookie = value == "true";
    } else if (auto text = kTexts.find(name); text != kTexts.end()) {
        s.*(text->second) = value;
    } else {
        // Unknown names are errors, so a misspelt key in the config file stops the parse instead
        // of leaving a default silently in force.
        message = "unknown setting: " + name;
        return false;
    }
    // In practice this concerns the text settings, since an empty number or boolean has already
    // failed above. The value has been stored by now, so after a false return the settings may be
    // partly changed and should not be used. Only app_key may be empty, which lets a flag clear a
    // key set in the config file.
    if (value.empty() && name != "app_key") {
        message = "empty value for " + name;
        return false;
    }
    return true;
}

// Reads the whole file and passes each member to applyText() as text. An empty object is valid and
// changes nothing; an empty file is not JSON and fails. Members handled before a bad one stay
// applied.
bool applyConfigFile(ServerSettings& s, const std::string& path, std::string& message)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = "cannot read config file: " + path;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    // The last argument turns exceptions off: a syntax error comes back as a discarded value,
    // which the next test catches together with valid JSON that is not an object.
    auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        message = "config file is not a JSON object: " + path;
        return false;
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        std::string value;
        // The JSON type is not matched against the setting: "8080" and 8080 both work for port,
        // and a number given for a text setting is stored as its digits. Negative numbers,
        // fractions, null, arrays and nested objects are refused. So is 30.0, which the parser
        // holds as floating point.
        if (it.value().is_string())
            value = it.value().get<std::string>();
        else if (it.value().is_number_unsigned())
            value = std::to_string(it.value().get<uint64_t>());
        else if (it.value().is_boolean())
            value = it.value().get<bool>() ? "true" : "false";
        else {
            message = "config file: " + it.key() + " must be a string, a non-negative whole number or a boolean";
            return false;
        }
        if (!applyText(s, it.key(), value, message)) {
            // The prefix tells the user which source was wrong: {"threads": 0} is reported as
            // "config file: bad threads: 0 (1 to 64)", the same flag without the first part.
            message = "config file: " + message;
            return false;
        }
    }
    return true;
}

// Translates flags to setting names. Each name on the right must be known to applyText(), or the
// flag would be accepted here and then fail as an unknown setting. --config is missing on purpose
// of the loop in parseCommandLine(), which handles it itself.
const std::map<std::string, std::string> kFlags = {
    {"--port", "port"}, {"--bind", "bind"},       {"--content", "content"},       {"--db", "db"},
    {"--app-key", "app_key"}, {"--rate", "rate"}, {"--admob-unit", "admob_unit"},
    {"--max-connections", "max_connections"}, {"--per-address", "per_address"},
    {"--idle-timeout", "idle_timeout"}, {"--request-deadline", "request_deadline"}, {"--threads", "threads"},
    {"--db-password-file", "db_password_file"}, {"--db-pool", "db_pool"},
    {"--db-connect-timeout", "db_connect_timeout"},
    {"--admin-port", "admin_port"}, {"--admin-bind", "admin_bind"}, {"--admin-password-file", "admin_password_file"},
    {"--admin-idle", "admin_idle"}, {"--admin-secure-cookie", "admin_secure_cookie"}, {"--studio", "studio"},
    {"--studio-timeout", "studio_timeout"}, {"--studio-max-output", "studio_max_output"},
    {"--push-relay", "push_relay"}, {"--push-max-bytes", "push_max_bytes"}, {"--admin-max-days", "admin_max_days"},
    {"--admin-max-series", "admin_max_series"}, {"--admin-max-rows", "admin_max_rows"}, {"--chartjs", "chartjs"},
    {"--max-target", "max_target"}, {"--max-header-bytes", "max_header_bytes"}, {"--max-headers", "max_headers"},
    {"--cache-mb", "cache_mb"},
    {"--max-catalogue-bytes", "max_catalogue_bytes"},
};

} // namespace

// Works in two passes: the loop only collects flags and the config path, then the values are
// checked and applied. args holds the arguments without the program name, since a command is
// looked for at index 0. Callers must look at action first, because an Error result can carry
// half-applied settings.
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
    // Commands are recognized only as the first argument; anywhere else the word is an unknown
    // option, unless it stands as the value of a flag.
    if (!args.empty() && args[0] == "export") {
        // rfind with position 0 tests for a prefix. It keeps "export --port 80" from taking --port
        // as the directory to write to.
        if (args.size() < 2 || args[1].rfind("--", 0) == 0)
            return fail("export needs a target directory");
        result.action = CommandAction::Export;
        result.exportDir = args[1];
        i = 2;
    } else if (!args.empty() && args[0] == "admin-password") {
        // The password itself never comes from the command line: it would show in ps and the
        // shell's history. It is read from the terminal or stdin.
        result.action = CommandAction::AdminPassword;
        i = 1;
    }
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help replaces a command chosen earlier and returns before any value is checked or the
        // config file is read, so "--port x --help" still shows the help. An unknown option
        // standing before it fails first.
        if (arg == "--help" || arg == "-h") {
            result.action = CommandAction::Help;
            return result;
        }
        std::string name = arg, value;
        bool inlineValue = false;
        // Splits at the first equals sign only, so later ones stay in the value: --db=a=b gives
        // the name --db and the value a=b.
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            inlineValue = true;
        }
        if (name != "--config" && !kFlags.count(name))
            return fail("unknown option: " + arg);
        // The inline flag, not an empty value, decides whether the next argument is used up. So
        // --app-key= sets an empty key and leaves the following argument alone.
        if (!inlineValue) {
            if (i + 1 >= args.size())
                return fail("missing value for " + name);
            // The next argument is taken whatever it looks like, even if it begins with two
            // dashes. Advancing i here keeps the loop from reading it again as an option.
            value = args[++i];
        }
        // A repeated --config replaces the earlier path, so only the last file is read. The lookup
        // with at() cannot throw, as the name was found in kFlags above.
        if (name == "--config")
            configPath = value;
        else
            flags.emplace_back(kFlags.at(name), value);
    }

    std::string message;
    // The file goes first wherever --config stood among the arguments, so that flags win: with
    // port 9000 in the file and --port 80, the result is 80. A flag given twice keeps its last
    // value.
    if (configPath && !applyConfigFile(result.settings, *configPath, message))
        return fail(message);
    for (auto& [name, value] : flags)
        if (!applyText(result.settings, name, value, message))
            return fail(message);
    return result;
}

// The defaults and setting names are typed into this text, not taken from ServerSettings or the
// tables above, so a change there has to be repeated here by hand.
std::string usageText()
{
    return "usage: lumetta-server [options]\n"
           "       lumetta-server export DIR [options]\n"
           "       lumetta-server admin-password [--admin-password-file FILE | --config FILE]\n"
           "\n"
           "Serves the Lumetta catalogue, pictures, videos and lists, and takes the analytics\n"
           "and push-device posts. 'export DIR' writes every GET path as a static tree instead.\n"
           "\n"
           "options:\n"
           "  --port N           port to listen on (default 8080)\n"
           "  --bind ADDR        address to listen on (default 127.0.0.1)\n"
           "  --content DIR      content directory (default ./content)\n"
           "  --db FILE|URL      where analytics and devices are kept: a SQLite file (default\n"
           "                     ./lumetta-server.db) or postgresql://user@host:port/dbname,\n"
           "                     shared by several instances\n"
           "  --db-password-file FILE\n"
           "                     the PostgreSQL password, first line of FILE (or set\n"
           "                     LUMETTA_DB_PASSWORD); never in the connection string\n"
           "  --db-pool N        PostgreSQL connections of this instance (default 4)\n"
           "  --db-connect-timeout S\n"
           "                     seconds for one connection attempt (default 5)\n"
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
           "  --max-target N     bytes of a request target; longer ones get 414 (default 8192)\n"
           "  --max-header-bytes N\n"
           "                     bytes of a request's header fields; more get 431 (default 16384)\n"
           "  --max-headers N    header fields of a request; more get 431 (default 100)\n"
           "  --cache-mb N       memory for small files answered from memory (default 64, 0: none)\n"
           "  --max-catalogue-bytes N\n"
           "                     read catalogue.json only up to N bytes (default 67108864)\n"
           "\n"
           "studio console (off unless --admin-port is given):\n"
           "  --admin-port N     port of the console (0: any free port)\n"
           "  --admin-bind ADDR  address of the console (default 127.0.0.1)\n"
           "  --admin-password-file FILE\n"
           "                     the password's hash, set by 'admin-password' (reads the\n"
           "                     password from the terminal or stdin; default\n"
           "                     ./lumetta-server.password)\n"
           "  --admin-idle S     end a console session after S idle seconds (default 900)\n"
           "  --admin-secure-cookie true|false\n"
           "                     the console is reached over HTTPS: Secure cookie (default false)\n"
           "  --admin-max-days N days one usage view may span (default 366)\n"
           "  --admin-max-series N\n"
           "                     lines of one usage chart (default 40)\n"
           "  --admin-max-rows N (day, event) rows one usage view reads (default 200000)\n"
           "  --studio PATH      the studio's program for the catalogue page\n"
           "  --studio-timeout S a studio command's time at most (default 60)\n"
           "  --studio-max-output N\n"
           "                     bytes of a studio command's output (default 4194304)\n"
           "  --push-relay URL   where push messages go (default http://127.0.0.1:8081/push)\n"
           "  --push-max-bytes N bytes of a push message (default 1000)\n"
           "  --chartjs FILE     the chart library (default Debian's libjs-chart.js)\n"
           "\n"
           "  --config FILE      JSON file with the same settings (port, bind, content, db,\n"
           "                     app_key, rate, admob_unit, max_connections, per_address,\n"
           "                     idle_timeout, request_deadline, threads, max_target,\n"
           "                     max_header_bytes, max_headers, cache_mb, max_catalogue_bytes,\n"
           "                     db_password_file,\n"
           "                     db_pool, db_connect_timeout, admin_port, ...: the flags'\n"
           "                     names with underscores); flags win over it\n"
           "  --help             this text\n";
}

std::string defaultStudioProgram()
{
#ifdef LUMETTA_DEFAULT_STUDIO
    // The build may define this macro to name another program; it must expand to something a
    // std::string can be made from, such as a quoted literal.
    return LUMETTA_DEFAULT_STUDIO;
#else
    return "lumetta-studio";
#endif
}

// Describes a secret by its length alone, so its content does not appear in the result: abcd
// becomes "set (4 characters)". The count is in bytes, so a non-ASCII character in UTF-8 adds more
// than one.
std::string describeSecret(const std::string& secret)
{
    if (secret.empty())
        return "not set";
    return "set (" + std::to_string(secret.size()) + " characters)";
}

} // namespace lumetta::server
