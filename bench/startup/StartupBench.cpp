// Startup benchmark: starts a bare SDL window and `lumetta` in turn, N times each, on the current
// DISPLAY, and reports the median time from process start to the first presented frame.
//
//   bench_startup --bare build/bench/startup/bare_sdl_window --app build/src/lumetta
//                 [--runs 11] [-- extra app arguments]
//
// Each child gets LUMETTA_START_NS (CLOCK_MONOTONIC, taken just before fork) and
// LUMETTA_EXIT_AFTER_FIRST_FRAME=1, and prints "first frame presented after N ms".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct RunResult {
    std::optional<double> firstFrameMs;   // reported by the child
    std::optional<double> startedFrameMs; // the app's first frame after its start event
    double exitedMs = 0;                  // until the child ended, seen from here
    std::string output;
};

double monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

std::optional<double> valueAfter(const std::string& text, const std::string& prefix) {
    for (size_t pos = 0; (pos = text.find(prefix, pos)) != std::string::npos; pos += prefix.size()) {
        if (pos != 0 && text[pos - 1] != '\n') continue;
        return std::strtod(text.c_str() + pos + prefix.size(), nullptr);
    }
    return std::nullopt;
}

RunResult runOnce(const std::vector<std::string>& argv, int timeoutSeconds) {
    RunResult result;
    int out[2];
    if (pipe(out) != 0) return result;
    const double startNs = monotonicNs();
    const std::string startEnv = std::to_string(static_cast<long long>(startNs));
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        close(out[1]);
        if (int devnull = open("/dev/null", O_WRONLY); devnull >= 0) dup2(devnull, 2);
        setenv("LUMETTA_START_NS", startEnv.c_str(), 1);
        setenv("LUMETTA_EXIT_AFTER_FIRST_FRAME", "1", 1);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool killed = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0) {
            kill(pid, SIGKILL);
            killed = true;
            break;
        }
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, size_t(n));
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitedMs = (monotonicNs() - startNs) / 1e6;
    if (killed) result.output += "\n(killed after the timeout)\n";
    result.firstFrameMs = valueAfter(result.output, "first frame presented after ");
    result.startedFrameMs = valueAfter(result.output, "first started frame presented after ");
    return result;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string list(const std::vector<double>& v) {
    std::string s;
    char b[32];
    for (double x : v) {
        std::snprintf(b, sizeof b, "%s%.1f", s.empty() ? "" : " ", x);
        s += b;
    }
    return s;
}

} // namespace

int main(int argc, char** argv) {
    std::string bare, app;
    int runs = 11;
    std::vector<std::string> appArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--bare" && i + 1 < argc) bare = argv[++i];
        else if (a == "--app" && i + 1 < argc) app = argv[++i];
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--") { appArgs.assign(argv + i + 1, argv + argc); break; }
        else {
            std::fprintf(stderr, "usage: bench_startup --bare PATH --app PATH [--runs N] [-- app args]\n");
            return 2;
        }
    }
    if (bare.empty() || app.empty()) {
        std::fprintf(stderr, "usage: bench_startup --bare PATH --app PATH [--runs N] [-- app args]\n");
        return 2;
    }
    const char* display = std::getenv("DISPLAY");
    std::printf("display %s, %d runs each, alternating\n", display ? display : "(none)", runs);

    std::vector<std::string> appArgv{app};
    appArgv.insert(appArgv.end(), appArgs.begin(), appArgs.end());
    std::vector<double> bareFirst, bareExit, appFirst, appStarted, appExit;
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        const RunResult b = runOnce({bare}, 20);
        const RunResult a = runOnce(appArgv, 30);
        if (b.firstFrameMs) { bareFirst.push_back(*b.firstFrameMs); bareExit.push_back(b.exitedMs); }
        else { ++failures; std::fprintf(stderr, "bare run %d reported no frame:\n%s\n", i + 1, b.output.c_str()); }
        if (a.firstFrameMs) { appFirst.push_back(*a.firstFrameMs); appExit.push_back(a.exitedMs); }
        else { ++failures; std::fprintf(stderr, "app run %d reported no frame:\n%s\n", i + 1, a.output.c_str()); }
        if (a.startedFrameMs) appStarted.push_back(*a.startedFrameMs);
        std::printf("run %2d  bare %7.1f ms   lumetta %7.1f ms (started frame %7.1f ms)\n", i + 1,
                    b.firstFrameMs.value_or(-1), a.firstFrameMs.value_or(-1), a.startedFrameMs.value_or(-1));
        std::fflush(stdout);
    }
    const double bm = median(bareFirst), am = median(appFirst);
    std::printf("\nbare SDL window, first frame: %s\n", list(bareFirst).c_str());
    std::printf("lumetta, first frame:         %s\n", list(appFirst).c_str());
    std::printf("lumetta, first started frame: %s\n", list(appStarted).c_str());
    std::printf("\nmedian first frame   bare %.1f ms   lumetta %.1f ms   ratio %.2f\n", bm, am, bm > 0 ? am / bm : 0);
    if (!appStarted.empty())
        std::printf("median first started frame (after the start event)   lumetta %.1f ms   ratio %.2f\n",
                    median(appStarted), bm > 0 ? median(appStarted) / bm : 0);
    std::printf("median until the process ended   bare %.1f ms   lumetta %.1f ms\n", median(bareExit), median(appExit));
    return failures ? 1 : 0;
}
