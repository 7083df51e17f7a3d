// What screenshots cost a driver script: the home screen for N virtual seconds with a screenshot
// after every second, against the same script without them; medians of 5 runs each and their
// ratio (goal: at most 10).
//
//   bench_screenshots --app build/src/lumetta [--seconds 60] [--screen 1280x800]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives the wall time of one run in milliseconds, measured from before the fork until the child
// has been waited for, so process start-up is included. A child that does not exit with status 0
// gives -1, which no real duration can be.
double runMs(const std::string& app, const std::string& screen, const std::string& script, const std::string& data) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // Only the child's stdout is redirected, so the parent's result lines still appear.
        if (FILE* null = std::freopen("/dev/null", "w", stdout)) (void)null;
        execl(app.c_str(), app.c_str(), "--headless", "--screen", screen.c_str(), "--data", data.c_str(), "--server",
              "http://127.0.0.1:9", "--script", script.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the stdio buffers copied from the parent, and
        // the nonzero status becomes -1 in the parent.
        _exit(127);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Sorts its own copy and needs at least one value. With the five runs of main it takes index 2,
// the third smallest.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    std::string app, screen = "1280x800";
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--app") && i + 1 < argc) app = argv[++i];
        else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--screen") && i + 1 < argc) screen = argv[++i];
    }
    if (app.empty() || seconds <= 0) {
        std::fprintf(stderr, "usage: bench_screenshots --app PATH [--seconds N] [--screen WxH]\n");
        return 2;
    }
    char dir[] = "/tmp/lumetta-bench-shots-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const std::string work = dir;
    const std::string plain = work + "/plain.txt", shots = work + "/shots.txt";
    FILE* a = std::fopen(plain.c_str(), "w");
    FILE* b = std::fopen(shots.c_str(), "w");
    if (!a || !b) return 1;
    // With --seconds 3 both scripts wait three times, and the second one also writes shot000.png
    // to shot002.png.
    for (int s = 0; s < seconds; ++s) {
        std::fprintf(a, "wait 1000\n");
        std::fprintf(b, "wait 1000\nscreenshot %s/shot%03d.png\n", dir, s);
    }
    std::fprintf(a, "quit\n");
    std::fprintf(b, "quit\n");
    std::fclose(a);
    std::fclose(b);
    std::vector<double> without, with;
    // The two scripts take turns, so a slow change in the machine's load falls on both.
    for (int run = 0; run < 5; ++run) {
        without.push_back(runMs(app, screen, plain, work + "/data"));
        with.push_back(runMs(app, screen, shots, work + "/data"));
    }
    std::string cleanup = "rm -rf '" + work + "'";
    if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "bench_screenshots: could not remove %s\n", dir);
    // One -1 is enough to give up: it would sort to the front and shift the median.
    if (*std::min_element(without.begin(), without.end()) < 0 || *std::min_element(with.begin(), with.end()) < 0) {
        std::fprintf(stderr, "bench_screenshots: a run failed\n");
        return 1;
    }
    const double m0 = median(without), m1 = median(with);
    // There is one shot per virtual second, so medians of 120 ms and 420 ms over 60 seconds give 5
    // ms a shot and a ratio of 3.5.
    std::printf("%d virtual seconds on %s: without screenshots %.1f ms, with one a second %.1f ms (%.1f ms a shot)\n",
                seconds, screen.c_str(), m0, m1, (m1 - m0) / seconds);
    std::printf("ratio %.1f (goal: at most 10)\n", m1 / m0);
    return 0;
}
