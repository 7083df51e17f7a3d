// Flags take their value as the next argument ("--screen 854x480"); "--flag=value" works too.
#include "driver/CommandLine.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>

namespace lumetta::driver {

namespace {

// Reads "WxH" in either order and returns the long side first: "480x854" and "854x480" both give
// {854, 480}. None comes back for a missing side, a sign, a blank, a second 'x' or a zero.
std::optional<std::pair<int, int>> parseScreen(const std::string& text) {
    const auto x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return std::nullopt;
    const std::string a = text.substr(0, x), b = text.substr(x + 1);
    const auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
    // At most five digits a side, so the largest value is 99999 and std::stoi below cannot throw.
    // Neither side is empty here, as the position test above has already refused "x800" and
    // "1280x".
    if (!digits(a) || !digits(b) || a.size() > 5 || b.size() > 5) return std::nullopt;
    const int w = std::stoi(a), h = std::stoi(b);
    if (w <= 0 || h <= 0) return std::nullopt;
    return std::pair{std::max(w, h), std::min(w, h)};
}

// An http or https address with a host: "http://" alone, a host with blanks or control
// characters, or a port that is no port would only fail later, at the first request.
bool isUrl(const std::string& s) {
    std::size_t start = 0;
    if (s.rfind("http://", 0) == 0) start = 7;
    else if (s.rfind("https://", 0) == 0) start = 8;
    else return false;
    // The whole address is checked, path and query too. The loop variable is unsigned because a
    // plain char may be signed, and then every byte from 0x80 up would be negative and count as a
    // control character.
    for (const unsigned char c : s)
        if (c <= 0x20 || c == 0x7f) return false;
    const std::string authority = s.substr(start, s.find_first_of("/?#", start) - start);
    if (authority.find('@') != std::string::npos) return false; // no credentials in a setting's address
    std::string host = authority;
    // Bracketed hosts are handled apart because their own colons would be taken for the start of a
    // port further down.
    if (!host.empty() && host[0] == '[') { // [v6]:port
        const auto close = host.find(']');
        if (close == std::string::npos) return false;
        // Either empty, as for "[::1]", or a colon and at least one digit, as for "[::1]:8080".
        const std::string after = host.substr(close + 1);
        if (!after.empty() && (after[0] != ':' || after.size() == 1 ||
                               after.find_first_not_of("0123456789", 1) != std::string::npos))
            return false;
        // An empty pair of brackets closes at index 1 and is no host.
        return close > 1;
    }
    // Splits at the first colon, so "h:80:90" leaves "80:90" as the port, which fails the digit
    // test.
    if (const auto colon = host.find(':'); colon != std::string::npos) {
        const std::string port = host.substr(colon + 1);
        // The order matters: the empty, length and digit tests come before std::stoi, which would
        // throw on an empty or overlong port. "70000" passes those three and falls to the range
        // test.
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(port) < 1 || std::stoi(port) > 65535)
            return false;
        host = host.substr(0, colon);
    }
    // Only ASCII letters, digits, dots and hyphens make a host name here; an underscore or an
    // accented letter is refused.
    return !host.empty() && host.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-") ==
                                std::string::npos;
}

} // namespace

// Kept by hand: a flag added to the tables in parseCommandLine, or a default changed in Options,
// has to be changed here as well.
std::string usage() {
    return "usage: lumetta [options]\n"
           "  --screen WxH       pixel size of the simulated screen, either order (default 1280x800)\n"
           "  --data DIR         documents directory (default $XDG_DATA_HOME/lumetta)\n"
           "  --resources DIR    resources directory (default the build's resources)\n"
           "  --server URL       the maker's server; also the probe URL/probe unless --probe is given\n"
           "  --probe URL        the connectivity probe\n"
           "  --networks URL     the social networks' stand-in (VK at URL/vk, Facebook at URL/facebook)\n"
           "  --push URL         the push back end\n"
           "  --device           behave as on a device, not in the simulator\n"
           "  --debug            debug aids\n"
           "  --headless         no window (with --script or --tour)\n"
           "  --script FILE      run the driver script FILE headless (\"-\": read it from standard input)\n"
           "  --seed N           headless: the app's random draws start from N, so a run can be repeated\n"
           "  --tour DIR         screenshot every reachable screen into DIR headless\n"
           "  --help             this text\n";
}

// A variable set to an empty string counts as unset. With neither XDG_DATA_HOME nor HOME the
// result is relative to the working directory, "./.local/share/lumetta". The directory is only
// named here, not created.
std::string defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/lumetta";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/lumetta";
}

// Walks the arguments once, looking each up in one of two tables whose entries write straight into
// `o`, so a repeated flag keeps its last value. The first error ends the parse and returns no
// options, even when --help came earlier.
ParsedCommandLine parseCommandLine(int argc, const char* const* argv) {
    Options o;
    using Setter = std::function<std::string(const std::string&)>; // returns an error, or empty
    // The setters hold `o` by reference, so this table must not outlive the call.
    const std::map<std::string, Setter> valued = {
        {"--screen", [&](const std::string& v) -> std::string {
             auto s = parseScreen(v);
             if (!s) return "bad value for --screen: \"" + v + "\" (expected WxH, e.g. 1280x800)";
             o.screenLong = s->first;
             o.screenShort = s->second;
             return {};
         }},
        {"--data", [&](const std::string& v) -> std::string { o.dataDir = v; return {}; }},
        {"--resources", [&](const std::string& v) -> std::string { o.resourcesDir = v; return {}; }},
        {"--server", [&](const std::string& v) -> std::string {
             if (!isUrl(v)) return "bad value for --server: \"" + v + "\" (expected an http:// or https:// URL with a host)";
             o.server = v;
             return {};
         }},
        {"--probe", [&](const std::string& v) -> std::string {
             if (!isUrl(v)) return "bad value for --probe: \"" + v + "\" (expected an http:// or https:// URL with a host)";
             o.probe = v;
             return {};
         }},
        {"--networks", [&](const std::string& v) -> std::string {
             if (!isUrl(v)) return "bad value for --networks: \"" + v + "\" (expected http:// or https:// URL)";
             o.networks = v;
             return {};
         }},
        {"--push", [&](const std::string& v) -> std::string {
             if (!isUrl(v)) return "bad value for --push: \"" + v + "\" (expected http:// or https:// URL)";
             o.push = v;
             return {};
         }},
        {"--script", [&](const std::string& v) -> std::string { o.script = v; return {}; }},
        {"--tour", [&](const std::string& v) -> std::string { o.tour = v; return {}; }},
        {"--seed", [&](const std::string& v) -> std::string {
             // Nine digits at most keep the number within a 32-bit unsigned and std::stoul from
             // overflowing; the digit test also refuses signs. An empty value never gets here, as
             // the loop below rejects it first.
             if (v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
                 return "bad value for --seed: \"" + v + "\" (expected a whole number below 1000000000)";
             o.seed = static_cast<unsigned>(std::stoul(v));
             return {};
         }},
    };
    const std::map<std::string, bool*> switches = {
        {"--device", &o.device}, {"--debug", &o.debug}, {"--headless", &o.headless}, {"--help", &o.help}};

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        if (auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
        }
        // A switch takes no value: "--debug=1" passes over this branch, is not found among the
        // valued flags either and ends as an unknown option.
        if (auto s = switches.find(arg); s != switches.end() && !inlineValue) {
            *s->second = true;
            continue;
        }
        auto v = valued.find(arg);
        if (v == valued.end()) return {std::nullopt, "unknown option: " + std::string(argv[i])};
        std::string value;
        // The next argument is taken whatever it looks like, which is how "--script -" gets its
        // lone hyphen. The increment keeps the loop from reading the value as a flag.
        if (inlineValue) value = *inlineValue;
        else if (i + 1 < argc) value = argv[++i];
        else return {std::nullopt, "missing value for " + arg};
        // Covers both "--data=" and an empty next argument, so the setters can count on at least
        // one character.
        if (value.empty()) return {std::nullopt, "empty value for " + arg};
        if (auto error = v->second(value); !error.empty()) return {std::nullopt, error};
    }
    // Combinations are judged after the loop, so the order of the flags does not matter.
    if (!o.script.empty() && !o.tour.empty()) return {std::nullopt, "--script and --tour cannot be used together"};
    if (o.seed && !o.headless) return {std::nullopt, "--seed needs --headless"};
    return {o, {}};
}

} // namespace lumetta::driver
