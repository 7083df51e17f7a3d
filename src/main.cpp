// The `lumetta` program: reads the command line and the build's settings, then runs the app in
// a desktop window, or headless under a driver script or the screenshot tour.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "driver/CommandLine.h"
#include "driver/HeadlessSession.h"
#include "driver/RunDirectories.h"
#include "driver/ScriptDriver.h"
#include "driver/Tour.h"
#include "shell/Settings.h"

#if __has_include("platform/sdl/SdlBackend.h")
#include "driver/DesktopRun.h"
#define LUMETTA_HAS_DESKTOP 1
#endif

#ifndef LUMETTA_DEFAULT_RESOURCES
#define LUMETTA_DEFAULT_RESOURCES "resources"
#endif

namespace {

using lumetta::driver::Options;

// Later sources override earlier ones: the settings file, or the defaults when loading gives
// nothing, then the server option, then the narrower options. A field no option touches keeps its
// loaded value.
lumetta::Settings loadSettings(const Options& options) {
    lumetta::Settings settings =
        lumetta::Settings::load(options.resourcesDir + "/settings.json").value_or(lumetta::Settings{});
    // Trailing slashes go first because paths are appended with their own: "host//" becomes
    // "host", and the probe link "host/probe".
    if (options.server) {
        settings.serverBase = *options.server;
        while (!settings.serverBase.empty() && settings.serverBase.back() == '/') settings.serverBase.pop_back();
        settings.probeLink = settings.serverBase + "/probe";
    }
    // Has to follow the server block, which sets probeLink too; the explicit probe wins when both
    // are given.
    if (options.probe) settings.probeLink = *options.probe;
    const auto withoutSlash = [](std::string url) {
        while (!url.empty() && url.back() == '/') url.pop_back();
        return url;
    };
    if (options.networks) {
        const auto base = withoutSlash(*options.networks);
        settings.vkApiBase = base + "/vk";
        settings.facebookGraphBase = base + "/facebook";
        settings.pushRelay = base + "/push";
    }
    if (options.push) settings.pushBackend = withoutSlash(*options.push);
    return settings;
}

// A variable that is set but empty counts as unset. SDL_VIDEODRIVER is enough by itself, since it
// names a driver for SDL to use.
bool hasDisplay() {
    const auto set = [](const char* name) { const char* v = std::getenv(name); return v && *v; };
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER");
}

// Script "-" reads commands from standard input, another non-empty value names a file, and an
// empty one runs the tour into tourDir. Gives 0 on success and 1 on failure.
int runHeadless(const Options& options, const lumetta::Settings& settings, const std::string& tourDir) {
    lumetta::driver::HeadlessSession session(options, settings, std::cout);
    session.start();
    bool ok = true;
    if (options.script == "-") {
        ok = lumetta::driver::runScript(session, std::cin, std::cout);
    } else if (!options.script.empty()) {
        std::ifstream script(options.script);
        // main has tested the file already, but it can disappear before this second opening.
        if (!script) {
            std::cout << "@ error cannot read script " << options.script << "\n";
            return 1;
        }
        ok = lumetta::driver::runScript(session, script, std::cout);
    } else {
        ok = lumetta::driver::runTour(session, tourDir, std::cout);
    }
    std::cout.flush();
    return ok ? 0 : 1;
}

} // namespace

// Exit code 2 means the run was refused before any session began; 1 comes from a headless run that
// failed.
int main(int argc, char** argv) {
    auto parsed = lumetta::driver::parseCommandLine(argc, argv);
    if (!parsed.options) {
        std::cerr << "lumetta: " << parsed.error << "\n\n" << lumetta::driver::usage();
        return 2;
    }
    Options options = *parsed.options;
    if (options.help) {
        std::cout << lumetta::driver::usage();
        return 0;
    }
    if (options.headless && options.script.empty() && options.tour.empty()) {
        std::cerr << "lumetta: --headless needs --script FILE or --tour DIR\n\n" << lumetta::driver::usage();
        return 2;
    }
    // Every flag is checked before anything is written: a script that cannot be read must not
    // leave a documents directory seeded behind it.
    if (!options.script.empty() && options.script != "-" &&
        (!std::filesystem::is_regular_file(options.script) || !std::ifstream(options.script))) {
        std::cerr << "lumetta: cannot read the script " << options.script << "\n";
        return 2;
    }
    // Comes before loadSettings, which builds its path from options.resourcesDir.
    if (const std::string error = lumetta::driver::settleDirectories(options, LUMETTA_DEFAULT_RESOURCES); !error.empty()) {
        std::cerr << error << "\n";
        return 2;
    }
    const lumetta::Settings settings = loadSettings(options);

    // A script or tour runs headless even without the headless flag; with both given, the script
    // runs and the tour does not.
    if (!options.script.empty() || !options.tour.empty()) return runHeadless(options, settings, options.tour);

#ifdef LUMETTA_HAS_DESKTOP
    // SDL would otherwise settle for an off-screen driver and show the app to nobody.
    if (hasDisplay())
        if (auto code = lumetta::driver::runDesktop(options, settings)) return *code;
#endif
    // Reached when the desktop backend is not built in, no display variable is set, or runDesktop
    // returns no code. The script is empty by now, so runHeadless takes its tour branch.
    std::cerr << "lumetta: no display to open a window on; running the headless tour into ./lumetta-tour instead\n";
    return runHeadless(options, settings, "lumetta-tour");
}
