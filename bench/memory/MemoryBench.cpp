// Headless memory over a long run: the app on the home screen for 20 virtual minutes and for 24
// virtual hours (the driver's virtual clock, so the day takes seconds), each in its own process;
// reports the peak resident memory of each and the difference. Goal: within 2 MB.
//
//   bench_memory --app build/src/lumetta [--hours 24]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Peak RSS in kilobytes of one headless run that waits `virtualMs` and quits; -1 on failure.
long peakKb(const std::string& app, double virtualMs, const std::string& work) {
    const std::string script = work + "/wait.txt";
    if (FILE* f = std::fopen(script.c_str(), "w")) {
        std::fprintf(f, "wait 1100\nsettle 2\nwait %.0f\nquit\n", virtualMs);
        std::fclose(f);
    } else {
        return -1;
    }
    const std::string data = work + "/data";
    const pid_t child = fork();
    if (child == 0) {
        if (FILE* null = std::freopen("/dev/null", "w", stdout)) (void)null;
        execl(app.c_str(), app.c_str(), "--headless", "--data", data.c_str(), "--server", "http://127.0.0.1:9",
              "--script", script.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv) {
    std::string app;
    double hours = 24;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--app") && i + 1 < argc) app = argv[++i];
        else if (!std::strcmp(argv[i], "--hours") && i + 1 < argc) hours = std::atof(argv[++i]);
    }
    if (app.empty()) {
        std::fprintf(stderr, "usage: bench_memory --app PATH [--hours N]\n");
        return 2;
    }
    char dir[] = "/tmp/lumetta-bench-memory-XXXXXX";
    if (!mkdtemp(dir)) return 1;
    const long short20 = peakKb(app, 20 * 60 * 1000.0, dir);
    const long longRun = peakKb(app, hours * 3600 * 1000.0, dir);
    std::string cleanup = std::string("rm -rf '") + dir + "'";
    if (std::system(cleanup.c_str()) != 0) std::fprintf(stderr, "bench_memory: could not remove %s\n", dir);
    if (short20 < 0 || longRun < 0) {
        std::fprintf(stderr, "bench_memory: a run failed\n");
        return 1;
    }
    std::printf("peak resident memory after 20 virtual minutes: %.1f MB\n", short20 / 1024.0);
    std::printf("peak resident memory after %.0f virtual hours:   %.1f MB\n", hours, longRun / 1024.0);
    std::printf("difference: %+.2f MB (goal: within 2 MB)\n", (longRun - short20) / 1024.0);
    return 0;
}
