/*
 * Turns the argument list into a Command, or into an error text with no command. The first
 * argument picks the command, flagsOf gives the table of flags it accepts, and the parser walks
 * the rest, letting each flag's apply function check its value and store it in the Command.
 * Required flags are checked last, against the set of names seen. Values are judged here only by
 * their form; whether a file exists or a time lies within the film is not looked at.
 */
#include "StudioCommandLine.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

namespace lumetta::studio {

namespace {

// One row of a flag table. The parser handles names, repeats and missing values; apply only judges
// and stores the value. What apply leaves in its message is put in brackets in the error, so it is
// phrased as what was expected, such as "a path".
struct Flag {
    bool takesValue;
    // A repeating flag is never entered in the parser's set of seen names, so it cannot be made a
    // required one without changing that check.
    bool repeats;
    // False when the value is bad; the message then says why.
    std::function<bool(Command&, const std::string&, std::string&)> apply;
};

// Takes plain decimal digits only. A sign, a space, a trailing letter as in "12k" or a number too
// big for 64 bits fails, and out is then left as it was, so the default survives.
bool wholeNumber(const std::string& text, uint64_t least, uint64_t most, uint64_t& out)
{
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return false;
    out = value;
    return true;
}

// Both bounds are inclusive. The lambda copies the member pointer and bounds, and meets the
// Command only when the flag is applied, so one table can serve many parses. For --max-items 0 the
// error reads "bad value for --max-items (a whole number from 1 to 1000000): 0".
Flag number(uint64_t StudioSettings::*field, uint64_t least, uint64_t most)
{
    return {true, false, [=](Command& c, const std::string& v, std::string& why) {
                if (wholeNumber(v, least, most, c.settings.*field))
                    return true;
                why = "a whole number from " + std::to_string(least) + " to " + std::to_string(most);
                return false;
            }};
}

// Accepts any text, the empty one included; the app's limit on text length is not applied here.
Flag text(std::string Command::*field)
{
    return {true, false, [=](Command& c, const std::string& v, std::string&) {
                c.*field = v;
                return true;
            }};
}

// A path flag, into a path or an optional path of the command.
template <typename Field>
Flag path(Field Command::*field)
{
    return {true, false, [=](Command& c, const std::string& v, std::string& why) {
                if (v.empty()) {
                    why = "a path";
                    return false;
                }
                c.*field = std::filesystem::path(v);
                return true;
            }};
}

// The same as path, but for the settings' program names, which stay strings so that a bare
// "ffmpeg" can be looked up in PATH.
Flag program(std::string StudioSettings::*field)
{
    return {true, false, [=](Command& c, const std::string& v, std::string& why) {
                if (v.empty()) {
                    why = "a program";
                    return false;
                }
                c.settings.*field = v;
                return true;
            }};
}

// Built on first use and shared by the commands. maxToolAnswerBytes has no flag and keeps its
// default.
const std::map<std::string, Flag>& commonFlags()
{
    static const std::map<std::string, Flag> flags = {
        {"--content", path(&Command::content)},
        {"--ffmpeg", program(&StudioSettings::ffmpeg)},
        {"--ffprobe", program(&StudioSettings::ffprobe)},
        {"--max-text-bytes", number(&StudioSettings::maxTextBytes, 1, 1 << 20)},
        {"--max-picture-side", number(&StudioSettings::maxPictureSide, 1, 65535)},
        {"--max-picture-bytes", number(&StudioSettings::maxPictureBytes, 1, 1ull << 32)},
        {"--max-items", number(&StudioSettings::maxItems, 1, 1'000'000)},
        {"--max-catalogue-bytes", number(&StudioSettings::maxCatalogueBytes, 1, 1ull << 32)},
        {"--probe-timeout", number(&StudioSettings::probeSeconds, 1, 86400)},
    };
    return flags;
}

// Starts from a copy of the common flags and adds the command's own. emplace keeps an existing
// entry, so a command cannot redefine a common flag by adding the same name.
std::map<std::string, Flag> flagsOf(CommandName name)
{
    std::map<std::string, Flag> flags = commonFlags();
    auto add = [&](const std::string& flag, Flag f) { flags.emplace(flag, std::move(f)); };
    switch (name) {
    case CommandName::Publish:
        add("--id", text(&Command::id));
        add("--language", text(&Command::language));
        add("--video", path(&Command::video));
        add("--title", text(&Command::title));
        add("--description", text(&Command::description));
        add("--thumbnail", path(&Command::thumbnail));
        add("--screenshot", path(&Command::screenshot));
        add("--at", {true, false, [](Command& c, const std::string& v, std::string& why) {
                         char* end = nullptr;
                         const double at = std::strtod(v.c_str(), &end);
                         // The whole text must be a number: "12s" stops at the s. Empty text needs
                         // its own test, since strtod then ends on the terminator as if all had
                         // been read. "nan", "inf" and an overflowing "1e999" fail the finite
                         // test.
                         if (v.empty() || *end != '\0' || !std::isfinite(at) || at < 0) {
                             why = "seconds from the start, 0 or more";
                             return false;
                         }
                         c.at = at;
                         return true;
                     }});
        add("--pk", {true, true, [](Command& c, const std::string& v, std::string& why) {
                         // Splits at the first equals sign, and both halves must be non-empty. The
                         // pk stays text and the device name is not looked up here; pairs are
                         // appended in the order given.
                         const auto eq = v.find('=');
                         if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) {
                             why = "DEVICE=PK, e.g. iPad=1";
                             return false;
                         }
                         c.pins.emplace_back(v.substr(0, eq), v.substr(eq + 1));
                         return true;
                     }});
        add("--x264-preset", {true, false, [](Command& c, const std::string& v, std::string& why) {
                                  static const std::set<std::string> kPresets = {"ultrafast", "superfast", "veryfast", "faster", "fast",
                                                                                 "medium", "slow", "slower", "veryslow"};
                                  // The preset goes to ffmpeg as it stands, so a misspelt one is
                                  // refused here, before any encoding starts.
                                  if (!kPresets.count(v)) {
                                      why = "one of x264's presets, ultrafast to veryslow";
                                      return false;
                                  }
                                  c.settings.x264Preset = v;
                                  return true;
                              }});
        // The assignment yields true, so this both sets the switch and reports success.
        add("--quiet", {false, false, [](Command& c, const std::string&, std::string&) { return c.quiet = true; }});
        break;
    case CommandName::Unpublish:
        add("--id", text(&Command::id));
        add("--language", text(&Command::language));
        break;
    case CommandName::Check:
        add("--json", {false, false, [](Command& c, const std::string&, std::string&) { return c.json = true; }});
        break;
    case CommandName::List:
    case CommandName::Help:
        break;
    }
    return flags;
}

} // namespace

// The Command is filled in a local and handed over only once everything has passed, so a caller
// never gets a half-filled one beside an error.
ParsedCommandLine parseStudioCommandLine(const std::vector<std::string>& args)
{
    ParsedCommandLine parsed;
    auto fail = [&](std::string why) {
        parsed.error = std::move(why);
        return parsed;
    };
    static const std::map<std::string, CommandName> kCommands = {
        {"publish", CommandName::Publish}, {"unpublish", CommandName::Unpublish}, {"list", CommandName::List},
        {"check", CommandName::Check},     {"help", CommandName::Help},           {"--help", CommandName::Help},
        {"-h", CommandName::Help},
    };
    if (args.empty())
        return fail("no command given");
    auto found = kCommands.find(args[0]);
    if (found == kCommands.end())
        return fail("unknown command: " + args[0]);
    Command command;
    command.name = found->second;
    // The help command ignores whatever follows it and needs no --content.
    if (command.name == CommandName::Help) {
        parsed.command = command;
        return parsed;
    }
    const auto flags = flagsOf(command.name);
    std::set<std::string> seen;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string name = args[i], value;
        bool inlineValue = false;
        // Help wins over missing required flags, but not over an error earlier on the line. It is
        // also not seen where a value is expected: in "--title --help" it becomes the title.
        if (name == "--help" || name == "-h") {
            command.name = CommandName::Help;
            parsed.command = command;
            return parsed;
        }
        // Only the first equals sign splits, so "--pk=iPad=1" gives the name --pk and the value
        // "iPad=1". "--title=" counts as an inline empty value, and the next argument is not used
        // up.
        if (auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        // Looked up in this command's own table, so a publish flag given to list is unknown, as is
        // a stray word without dashes.
        auto flag = flags.find(name);
        if (flag == flags.end())
            return fail("unknown option for " + args[0] + ": " + args[i]);
        if (!flag->second.repeats && !seen.insert(name).second)
            return fail(name + " given twice");
        if (flag->second.takesValue && !inlineValue) {
            if (i + 1 >= args.size())
                return fail("missing value for " + name);
            // The next argument is taken whatever it looks like, leading dashes included, and the
            // loop then steps past it.
            value = args[++i];
        } else if (!flag->second.takesValue && inlineValue) {
            return fail(name + " takes no value");
        }
        std::string why;
        if (!flag->second.apply(command, value, why))
            return fail("bad value for " + name + " (" + why + "): " + value);
    }
    // A flag counts as given by its name being in seen, not by what its value holds.
    std::vector<std::string> required = {"--content"};
    if (command.name == CommandName::Publish)
        required.insert(required.end(), {"--id", "--video", "--title", "--description"});
    if (command.name == CommandName::Unpublish)
        required.push_back("--id");
    for (const auto& flag : required)
        if (!seen.count(flag))
            return fail(args[0] + " needs " + flag);
    parsed.command = command;
    return parsed;
}

// The defaults in this text are written by hand and must follow StudioSettings: 16777216 is its 16
// * 1024 * 1024, and 67108864 its 64 * 1024 * 1024.
std::string studioUsage()
{
    return "usage: lumetta-studio publish --content DIR --id ID --video FILE --title TEXT --description TEXT\n"
           "                              [--language ru] [--at SECONDS] [--thumbnail PNG] [--screenshot PNG]\n"
           "                              [--pk DEVICE=PK]... [--x264-preset medium] [--quiet]\n"
           "       lumetta-studio unpublish --content DIR --id ID [--language ru]\n"
           "       lumetta-studio list --content DIR\n"
           "       lumetta-studio check --content DIR [--json]\n"
           "\n"
           "Publishes episodes into the content directory lumetta-server serves: one H.264/AAC MP4 and\n"
           "two pictures per device class, made from one film and written all at once.\n"
           "\n"
           "publish     probes FILE, makes each device class's video and pictures (from the frame at\n"
           "            --at, default a fifth of the way in, or from the pictures given), and adds the\n"
           "            episode to catalogue.json, replacing an episode of the same id and language.\n"
           "            --pk DEVICE=PK keeps a pk (e.g. iPad=1 for a key built into the app).\n"
           "unpublish   removes the episode's items (every device class) and their folders.\n"
           "list        a table of the catalogue: id, language, device, pk, duration, size, title.\n"
           "check       checks every item's files, sizes, digests, pictures and videos; exit 1 on any\n"
           "            problem. --json prints {\"ok\": bool, \"items\": [...]} instead of the report.\n"
           "\n"
           "options of every command:\n"
           "  --ffmpeg PROGRAM, --ffprobe PROGRAM      the programs run (default from PATH)\n"
           "  --max-text-bytes N        a catalogue text the app takes (default 1024)\n"
           "  --max-picture-side N      a picture's width and height the app takes (default 4096)\n"
           "  --max-picture-bytes N     a picture file the app takes (default 16777216)\n"
           "  --max-items N             catalogue items one update of the app takes (default 1000)\n"
           "  --max-catalogue-bytes N   catalogue.json read at most (default 67108864)\n"
           "  --probe-timeout S         seconds ffprobe may take over one file, or ffmpeg over\n"
           "                            the pictures (default 60)\n"
           "\n"
           "exit status: 0 done; 1 failed (or check found problems); 2 refused: a bad command line, or a\n"
           "film, picture or text the app could not take (nothing was written); 130 interrupted.\n";
}

} // namespace lumetta::studio
