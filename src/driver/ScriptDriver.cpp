// The driver's commands. Time is virtual except in `settle`, which waits for real network
// answers and so sleeps a little between frames.
#include "driver/ScriptDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <istream>
#include <ostream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "shell/AppContext.h"
#include "shell/Buttons.h"

namespace lumetta::driver {

namespace {

// Strips "\r" too, so a script with Windows line ends gives the same words; a line of blanks alone
// becomes empty.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A finite decimal number; "inf", "nan" and their kin are no time or place.
std::optional<double> number(const std::string& s) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // strtod stops at the first character it cannot use, so the end must be the end of the string:
    // "12px" stops after "12" and is refused. An overflowing "1e999" comes back infinite and is
    // refused by the second test.
    if (end != s.c_str() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A whole number within [low, high], written as one ("1.5" and "1e0" are not).
std::optional<int> integer(const std::string& s, int low, int high) {
    // At most nine digits keeps std::stoi from overflowing: 999999999 still fits an int. A sign is
    // no digit, so "-1" and "+1" are refused, while leading zeros pass and "02" reads as 2.
    if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int v = std::stoi(s);
    if (v < low || v > high) return std::nullopt;
    return v;
}

// "Y-M-D" of a real calendar day.
std::optional<platform::LocalDate> calendarDate(const std::string& s) {
    // For "2014-2-24" the hyphens are at 4 and 6, which gives "2014", "2" and "24". A third hyphen
    // ends up in the day part, and a leading one leaves the year empty; integer() refuses both.
    const auto first = s.find('-');
    const auto second = first == std::string::npos ? std::string::npos : s.find('-', first + 1);
    if (second == std::string::npos) return std::nullopt;
    const auto year = integer(s.substr(0, first), 1, 9999);
    const auto month = integer(s.substr(first + 1, second - first - 1), 1, 12);
    const auto day = integer(s.substr(second + 1), 1, 31);
    if (!year || !month || !day) return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The Gregorian rule: 2000 is a leap year, 1900 is not. So 2016-2-29 passes and 2014-2-29 is
    // refused, its month having 28 days.
    const bool leap = (*year % 4 == 0 && *year % 100 != 0) || *year % 400 == 0;
    const int days = *month == 2 && leap ? 29 : kDays[*month - 1];
    if (*day > days) return std::nullopt;
    return platform::LocalDate{*year, *month, *day};
}

// A wait longer than this is a typo, not a scenario: it would step frames for hours.
constexpr double kMaxWaitMs = 24.0 * 60 * 60 * 1000;
// Counted in real seconds, unlike the virtual limit above, since settle really sleeps.
constexpr double kMaxSettleSeconds = 600;

std::optional<platform::TouchPhase> touchPhase(const std::string& s) {
    if (s == "began") return platform::TouchPhase::Began;
    if (s == "moved") return platform::TouchPhase::Moved;
    if (s == "ended") return platform::TouchPhase::Ended;
    if (s == "cancelled") return platform::TouchPhase::Cancelled;
    return std::nullopt;
}

// Returns false in every case, so a command can print its error and give up in one return
// statement. The flush lets a program reading the output see the error at once.
bool fail(std::ostream& out, const std::string& message) {
    out << "@ error " << message << "\n";
    out.flush();
    return false;
}

// Real waiting for transfers in flight: frames on the virtual clock, ~5 ms apart in real time.
bool settle(HeadlessSession& session, double seconds, std::ostream& out) {
    using clock = std::chrono::steady_clock;
    // The steady clock is not moved by changes to the system time, so the deadline holds.
    const auto deadline = clock::now() + std::chrono::duration<double>(seconds);
    do {
        // A frame runs before the first look at the count, so even a settle with nothing in flight
        // advances the clock by one frame, and answers waiting for a frame get their turn.
        session.advance(platform::kFrameMs);
        if (session.backend().platform().http.inFlight() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (clock::now() < deadline && !session.exited());
    // An app that has exited has nothing left to wait for, so this counts as success even with
    // transfers still open.
    if (session.exited()) return true;
    return fail(out, "settle: " + std::to_string(session.backend().platform().http.inFlight()) +
                         " transfers still in flight after " + std::to_string(seconds) + " s");
}

} // namespace

// Tries the command words one after another; a branch that matches returns, so what falls through
// to the end is unknown. The branches that act on the app end with session.report(), which puts
// the effects out before the next command; wait and settle need no such call, because advance()
// reports after each frame. `quit` is set here but never cleared, so the caller must start it at
// false.
bool runCommand(HeadlessSession& session, const std::string& rawLine, std::ostream& out, bool& quit) {
    const std::string line = trim(rawLine);
    // A "#" counts as a comment at the start of the line alone; further along it is part of the
    // arguments.
    if (line.empty() || line[0] == '#') return true;

    std::istringstream words(line);
    std::string command;
    words >> command;
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);
    // The same arguments in two forms: `args` split at blanks, `rest` as one string with its inner
    // blanks kept. Names, typed text, file names and JSON are taken from `rest`, so "tap my tile"
    // looks for "my tile".
    const std::string rest = trim(line.substr(command.size()));
    auto& b = session.backend();

    // Gives the arguments as numbers when there are exactly n of them and each one parses; one bad
    // or surplus word refuses the whole list, so a command never acts on part of its coordinates.
    const auto argsNumbers = [&](std::size_t n) -> std::optional<std::vector<double>> {
        if (args.size() != n) return std::nullopt;
        std::vector<double> v;
        for (const auto& a : args) {
            auto x = number(a);
            if (!x) return std::nullopt;
            v.push_back(*x);
        }
        return v;
    };

    if (command == "wait") {
        auto v = argsNumbers(1);
        // Zero is accepted here, while settle below wants more than zero. The test of `v` must
        // come first, as the others read its first element.
        if (!v || (*v)[0] < 0 || (*v)[0] > kMaxWaitMs)
            return fail(out, "wait: expected a number of milliseconds from 0 to 86400000: " + line);
        session.advance((*v)[0]);
        return true;
    }
    if (command == "settle") {
        double seconds = 10;
        if (!args.empty()) {
            auto v = argsNumbers(1);
            if (!v || (*v)[0] <= 0 || (*v)[0] > kMaxSettleSeconds)
                return fail(out, "settle: expected a number of seconds up to 600: " + line);
            seconds = (*v)[0];
        }
        return settle(session, seconds, out);
    }
    // A finger cannot reach past an open alert; a script that tries has lost its way.
    const bool touchCommand = command == "tap" || command == "tapxy" || command == "drag" || command == "touch";
    // Tested before the arguments, so a touch command with bad arguments also gets this message
    // while an alert is open. press, key and alert are not held back.
    if (touchCommand && b.isModal()) return fail(out, command + ": an alert is open; answer it first");

    if (command == "date") {
        auto date = args.size() == 1 ? calendarDate(args[0]) : std::nullopt;
        if (!date) return fail(out, "date: expected a calendar day Y-M-D, e.g. 2014-2-24: " + line);
        b.system().setLocalDate(*date);
        return true;
    }
    if (command == "suspend" || command == "resume") {
        if (!args.empty()) return fail(out, command + ": takes no arguments");
        b.runtime().dispatchSystemEvent({command == "suspend" ? platform::SystemEventType::ApplicationSuspend
                                                              : platform::SystemEventType::ApplicationResume});
        session.report();
        return true;
    }
    if (command == "tap") {
        if (rest.empty()) return fail(out, "tap: expected a name");
        if (!b.tap(rest)) return fail(out, "tap: no visible object named \"" + rest + "\"");
        session.report();
        return true;
    }
    if (command == "press") {
        // The dispatcher's ended tap on a bare object of that name, as a key or a screen's own
        // rebuild hands it over: for a button whose screen is not at hand.
        if (rest.empty()) return fail(out, "press: expected a name");
        // The name goes straight to the dispatcher without a search for a visible object, so press
        // has no "no visible object" error as tap has.
        session.app().context().dispatcher->rebuild(rest);
        session.report();
        return true;
    }
    if (command == "tapxy") {
        auto v = argsNumbers(2);
        if (!v) return fail(out, "tapxy: expected X Y: " + line);
        b.tapAt((*v)[0], (*v)[1]);
        session.report();
        return true;
    }
    if (command == "drag") {
        auto v = argsNumbers(4);
        if (!v) return fail(out, "drag: expected X1 Y1 X2 Y2: " + line);
        b.drag((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
        session.report();
        return true;
    }
    if (command == "touch") {
        // The phase is the last word and the name all before it, so a name may hold blanks (an
        // episode's tile is named by its id), as it may for tap and press.
        const auto cut = rest.find_last_of(" \t");
        if (cut == std::string::npos) return fail(out, "touch: expected NAME PHASE: " + line);
        // `rest` is trimmed, so neither part can be empty: "ep 12 began" is cut at index 5 into
        // "ep 12" and "began".
        const std::string name = trim(rest.substr(0, cut)), phaseWord = rest.substr(cut + 1);
        auto phase = touchPhase(phaseWord);
        if (!phase) return fail(out, "touch: phase must be began, moved, ended or cancelled: " + phaseWord);
        if (!b.touch(name, *phase)) return fail(out, "touch: no visible object named \"" + name + "\"");
        session.report();
        return true;
    }
    if (command == "key") {
        static const std::vector<std::string> names = {"back", "menu", "search", "volumeUp", "volumeDown"};
        if (args.empty() || args.size() > 2) return fail(out, "key: expected NAME [down|up]: " + line);
        if (std::find(names.begin(), names.end(), args[0]) == names.end())
            return fail(out, "key: unknown key \"" + args[0] + "\" (back, menu, search, volumeUp, volumeDown)");
        // Without a phase the key goes through pressKey; with "down" or "up" that phase alone is
        // sent, so a script can do other things between the two.
        if (args.size() == 1) b.pressKey(args[0]);
        else if (args[1] == "down") b.key(args[0], platform::KeyPhase::Down);
        else if (args[1] == "up") b.key(args[0], platform::KeyPhase::Up);
        else return fail(out, "key: phase must be down or up: " + args[1]);
        session.report();
        return true;
    }
    if (command == "alert") {
        if (args.size() != 1) return fail(out, "alert: expected N or dismiss: " + line);
        // Asked before the argument is read, so a missing alert and a wrong button number get
        // different messages.
        if (!b.dialogs().openAlert()) return fail(out, "alert: no alert is open");
        if (args[0] == "dismiss") {
            b.dialogs().dismissOpenAlert();
        } else {
            auto n = integer(args[0], 1, 3);
            // answer() is reached only with a number from 1 to 3; anything else stops at the first
            // test, before `n` is read.
            if (!n || !b.dialogs().answer(*n))
                return fail(out, "alert: the open alert has no button " + args[0]);
        }
        session.report();
        return true;
    }
    if (command == "text") {
        auto field = b.dialogs().activeTextField();
        if (!field) return fail(out, "text: no text field is open");
        // The text replaces nothing here: it is typed as given, blanks inside included, and then
        // submitted. A bare "text" types an empty string and still submits.
        field->typeText(rest);
        field->submit();
        session.report();
        return true;
    }
    if (command == "video") {
        if (args.size() != 1 || args[0] != "end") return fail(out, "video: expected \"video end\"");
        if (!b.video().end()) return fail(out, "video end: no video is playing");
        return true;
    }
    if (command == "notify") {
        // The false turns off exceptions: broken JSON comes back as a discarded value, which the
        // next line turns into an ordinary error, so the run goes on.
        const auto j = nlohmann::json::parse(rest, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail(out, "notify: expected a JSON object: " + rest);
        platform::Notification n;
        // A "type" or "token" that is missing or no string is passed over and leaves the field at
        // its default; "custom" is taken whatever its JSON type, and `raw` keeps the whole object.
        if (auto t = j.find("type"); t != j.end() && t->is_string()) n.type = t->get<std::string>();
        if (auto t = j.find("token"); t != j.end() && t->is_string()) n.token = t->get<std::string>();
        if (auto c = j.find("custom"); c != j.end()) n.custom = *c;
        n.raw = j;
        b.push().deliver(n);
        session.report();
        return true;
    }
    if (command == "net") {
        if (args.size() != 1 || (args[0] != "offline" && args[0] != "online"))
            return fail(out, "net: expected offline or online");
        session.net().setOffline(args[0] == "offline");
        return true;
    }
    if (command == "screenshot") {
        if (rest.empty()) return fail(out, "screenshot: expected a file name");
        if (!b.screenshot(rest)) return fail(out, "screenshot: could not write " + rest);
        return true;
    }
    if (command == "dump") {
        const auto tree = b.dumpTree();
        if (rest.empty()) {
            // An indent of -1 keeps the dump on one line, as a reader of "@ " lines needs. The
            // replace handler puts a substitute character for invalid UTF-8, where the default
            // would throw.
            out << "@ dump " << tree.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
            return true;
        }
        bool found = false;
        // Takes the tree itself when it is an array, otherwise its "objects", or an empty array if
        // there are none. The reference keeps the chosen temporary alive through the loop.
        const auto& entries = tree.is_array() ? tree : tree.value("objects", nlohmann::json::array());
        for (const auto& entry : entries) {
            if (entry.is_object() && entry.value("name", "") == rest) {
                out << "@ dump " << entry.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
                // No break here: names may repeat, and each object with this name gets its own
                // line.
                found = true;
            }
        }
        if (!found) return fail(out, "dump: no object named \"" + rest + "\"");
        return true;
    }
    if (command == "clock") {
        if (!args.empty()) return fail(out, "clock: takes no arguments");
        char text[32];
        // Three decimals always, so 1500 prints as "1500.000".
        std::snprintf(text, sizeof text, "%.3f", b.now());
        out << "@ clock " << text << "\n";
        return true;
    }
    if (command == "quit") {
        quit = true;
        return true;
    }
    return fail(out, "unknown command: " + line);
}

// Runs on after a failed command and remembers the failure. `quit` and the app's exit are tested
// before getline, so once either holds no further line is read, which matters when the script
// comes from a pipe whose writer is waiting. An empty script gives true.
bool runScript(HeadlessSession& session, std::istream& script, std::ostream& out) {
    bool ok = true;
    bool quit = false;
    // Each command's output is out before the next line is read: a program that writes the
    // script as it goes (--script -) chooses its next step from the dump it has just read.
    for (std::string line; !quit && !session.exited() && std::getline(script, line);) {
        // The command stands left of the && on purpose: with `ok` first, one failure would keep
        // all later commands from running.
        ok = runCommand(session, line, out, quit) && ok;
        out.flush();
    }
    return ok;
}

} // namespace lumetta::driver
