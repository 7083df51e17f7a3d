// The `lumetta` program's command line.
//
//   auto parsed = parseCommandLine(argc, argv);
//   if (!parsed.options) { std::cerr << parsed.error << "\n" << usage(); return 2; }
#pragma once

#include <optional>
#include <string>

namespace lumetta::driver {

struct Options {
    int screenLong = 1280;            // --screen WxH: the long side picks the profile
    int screenShort = 800;
    std::string dataDir;              // --data; empty: $XDG_DATA_HOME/lumetta or ~/.local/share/lumetta
    std::string resourcesDir;         // --resources; empty: the build's resources
    std::optional<std::string> server; // --server URL
    std::optional<std::string> probe;  // --probe URL
    std::optional<std::string> networks; // --networks URL: the social networks' stand-in
    std::optional<std::string> push;     // --push URL: the push back end
    bool device = false;              // --device: behave as on a device, not the simulator
    bool debug = false;               // --debug
    bool headless = false;            // --headless
    std::string script;               // --script FILE, or "-": standard input, a line at a time
    std::optional<unsigned> seed;     // --seed N: the app's random draws, the same at every run
    std::string tour;                 // --tour DIR
    bool help = false;
};

struct ParsedCommandLine {
    std::optional<Options> options; // none: error says why
    std::string error;
};

ParsedCommandLine parseCommandLine(int argc, const char* const* argv);
std::string usage();

// The documents directory when --data is not given.
std::string defaultDataDir();

} // namespace lumetta::driver
