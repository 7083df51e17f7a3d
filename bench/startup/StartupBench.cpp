// Startup benchmark: from exec to the first presented frame that shows the splash, `lumetta`
// against a bare SDL window that loads and shows the same picture, run in turn, N times each,
// on the current DISPLAY. Medians and their ratios (goal: at most 1.3 against the bare window).
//
//   bench_startup --bare build/bench/startup/bare_sdl_window --app build/src/lumetta
//                 --picture build/resources/1280x800/ru/splash.jpg [--runs 11]
//                 [--data-template DIR] [-- app arguments]
//
// With --data-template, every start of the app gets a fresh copy of DIR as its documents folder
// (--data), so each run is the same start: not the first (which seeds the library) and never the
// fourth, which asks for a rating over the splash.
//
// Each child gets LUMETTA_START_NS (CLOCK_MONOTONIC, taken just before the fork) and
// LUMETTA_EXIT_AFTER_FIRST_FRAME=1; it prints "first frame presented after N ms" once its first
// frame is presented and then holds the window until its standard input closes. Meanwhile this
// program reads the window's pixels back from the X server and compares them with the picture:
// a run whose first frame does not show the picture (a black frame, a half-drawn one) fails.
//
// Two bare windows are timed: one with SDL's default renderer, as a bare SDL program draws a
// picture, and one drawing into the window's own surface, the cheapest way SDL has.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/sdl/WindowFit.h"

namespace {

using Clock = std::chrono::steady_clock;

double monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e9 + double(t.tv_nsec);
}

// The picture as the programs should show it, centred on the screen as both place their window.
struct Expected {
    SDL_Surface* picture = nullptr; // RGBA32, scaled to the window's size
    int x = 0, y = 0;
};

std::optional<Expected> expectedPicture(Display* display, const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return std::nullopt;
    const int screenW = DisplayWidth(display, DefaultScreen(display));
    const int screenH = DisplayHeight(display, DefaultScreen(display));
    const auto size = platform::sdl::fitWindow({loaded->w, loaded->h}, {screenW, screenH});
    SDL_Surface* scaled = SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!scaled || !rgba) return std::nullopt;
    SDL_BlitScaled(rgba, nullptr, scaled, nullptr);
    SDL_FreeSurface(rgba);
    return Expected{scaled, (screenW - size.width) / 2, (screenH - size.height) / 2};
}

// Mean difference per colour channel between the screen and the picture, over a grid of samples.
// `keep`: where to write what the screen showed, as a PNG, when not empty.
double differenceOnScreen(Display* display, const Expected& e, const std::string& keep = {}) {
    XImage* shot = XGetImage(display, DefaultRootWindow(display), e.x, e.y, e.picture->w, e.picture->h, AllPlanes,
                             ZPixmap);
    if (!shot) return 255;
    if (!keep.empty() && shot->bits_per_pixel == 32) {
        SDL_Surface* seen = SDL_CreateRGBSurfaceFrom(shot->data, shot->width, shot->height, 32, shot->bytes_per_line,
                                                     Uint32(shot->red_mask), Uint32(shot->green_mask),
                                                     Uint32(shot->blue_mask), 0);
        if (seen) IMG_SavePNG(seen, keep.c_str());
        SDL_FreeSurface(seen);
    }
    const auto shift = [](unsigned long mask) {
        int s = 0;
        while (mask && !(mask & 1)) mask >>= 1, ++s;
        return s;
    };
    const int rs = shift(shot->red_mask), gs = shift(shot->green_mask), bs = shift(shot->blue_mask);
    double total = 0;
    long samples = 0;
    for (int y = 3; y < e.picture->h; y += 16)
        for (int x = 5; x < e.picture->w; x += 16) {
            const unsigned long p = XGetPixel(shot, x, y);
            const auto* want = static_cast<const Uint8*>(e.picture->pixels) + y * e.picture->pitch + x * 4;
            total += std::abs(int((p >> rs) & 0xff) - want[0]) + std::abs(int((p >> gs) & 0xff) - want[1]) +
                     std::abs(int((p >> bs) & 0xff) - want[2]);
            samples += 3;
        }
    XDestroyImage(shot);
    return samples ? total / double(samples) : 255;
}

struct RunResult {
    std::optional<double> firstFrameMs; // reported by the child
    bool showedPicture = false;
    double difference = 255;            // of the last look at the screen
    std::string output;
};

std::optional<double> valueAfter(const std::string& text, const std::string& prefix) {
    for (size_t pos = 0; (pos = text.find(prefix, pos)) != std::string::npos; pos += prefix.size()) {
        if (pos != 0 && text[pos - 1] != '\n') continue;
        const size_t end = text.find('\n', pos);
        if (end == std::string::npos) return std::nullopt; // the line is not whole yet
        return std::strtod(text.c_str() + pos + prefix.size(), nullptr);
    }
    return std::nullopt;
}

// `failedShot`: where the screen is kept when the frame did not show the picture.
RunResult runOnce(const std::vector<std::string>& argv, Display* display, const Expected& expected, int timeoutSeconds,
                  const std::string& failedShot) {
    RunResult result;
    int out[2], in[2];
    if (pipe(out) != 0 || pipe(in) != 0) return result;
    const std::string startEnv = std::to_string(static_cast<long long>(monotonicNs()));
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(in[0], 0);
        close(out[0]), close(out[1]), close(in[0]), close(in[1]);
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
    close(in[0]);
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    char buffer[4096];
    while (!result.firstFrameMs && Clock::now() < deadline) {
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, size_t(n));
        result.firstFrameMs = valueAfter(result.output, "first frame presented after ");
    }
    if (result.firstFrameMs) {
        // The child holds its window: what the X server shows now is its first frame. A present
        // may still be on its way to the server, so the look is repeated for a moment.
        for (int attempt = 0; attempt < 20 && !result.showedPicture; ++attempt) {
            result.difference = differenceOnScreen(display, expected, attempt == 19 ? failedShot : std::string());
            result.showedPicture = result.difference < 12;
            if (!result.showedPicture) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    close(in[1]); // the child may go
    int status = 0;
    for (int waited = 0; waitpid(pid, &status, WNOHANG) == 0; ++waited) {
        if (waited == 500) kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) result.output.append(buffer, size_t(n));
    close(out[0]);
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

int usage() {
    std::fprintf(stderr,
                 "usage: bench_startup --bare PATH --app PATH --picture SPLASH [--runs N] [-- app arguments]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string bare, app, picture, dataTemplate;
    int runs = 11;
    std::vector<std::string> appArgs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--bare" && i + 1 < argc) bare = argv[++i];
        else if (a == "--app" && i + 1 < argc) app = argv[++i];
        else if (a == "--picture" && i + 1 < argc) picture = argv[++i];
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--data-template" && i + 1 < argc) dataTemplate = argv[++i];
        else if (a == "--") { appArgs.assign(argv + i + 1, argv + argc); break; }
        else return usage();
    }
    if (bare.empty() || app.empty() || picture.empty()) return usage();
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_startup: no X display to measure on (DISPLAY=%s)\n",
                     std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return 1;
    }
    const auto expected = expectedPicture(display, picture);
    if (!expected) {
        std::fprintf(stderr, "bench_startup: cannot load %s\n", picture.c_str());
        return 1;
    }
    std::printf("display %s, %d runs of each, in turn; first frame showing %s (%dx%d)\n", std::getenv("DISPLAY"),
                runs, picture.c_str(), expected->picture->w, expected->picture->h);

    struct Program {
        const char* name;
        std::vector<std::string> argv;
        std::vector<double> firstFrame;
    };
    std::vector<std::string> appArgv{app};
    appArgv.insert(appArgv.end(), appArgs.begin(), appArgs.end());
    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("lumetta-bench-startup-" + std::to_string(::getpid()));
    if (!dataTemplate.empty()) {
        appArgv.push_back("--data");
        appArgv.push_back(scratch.string());
    }
    std::vector<Program> programs{
        {"bare, default renderer", {bare, "--picture", picture}, {}},
        {"bare, window surface", {bare, "--picture", picture, "--window-surface"}, {}},
        {"lumetta", appArgv, {}},
    };
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        std::printf("run %2d", i + 1);
        // Each run starts with the next program, so none always follows the same one; and each
        // starts against an idle X server, not one still tearing down the last window.
        for (std::size_t k = 0; k < programs.size(); ++k) {
            auto& program = programs[(k + std::size_t(i)) % programs.size()];
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (&program == &programs.back() && !dataTemplate.empty()) {
                std::error_code ec;
                fs::remove_all(scratch, ec);
                fs::copy(dataTemplate, scratch, fs::copy_options::recursive, ec);
                if (ec) {
                    std::fprintf(stderr, "bench_startup: cannot copy %s: %s\n", dataTemplate.c_str(), ec.message().c_str());
                    return 1;
                }
            }
            const std::string failedShot = "bench_startup-run" + std::to_string(i + 1) + "-" +
                                           std::to_string(&program - programs.data()) + ".png";
            const RunResult r = runOnce(program.argv, display, *expected, 30, failedShot);
            if (r.firstFrameMs && r.showedPicture) {
                program.firstFrame.push_back(*r.firstFrameMs);
                std::printf("   %s %7.1f ms", program.name, *r.firstFrameMs);
            } else {
                ++failures;
                std::printf("   %s FAILED", program.name);
                if (r.firstFrameMs)
                    std::fprintf(stderr, "\n%s, run %d: its first frame did not show the picture (mean difference %.1f; "
                                 "what the screen showed is in %s)\n%s\n",
                                 program.name, i + 1, r.difference, failedShot.c_str(), r.output.c_str());
                else
                    std::fprintf(stderr, "\n%s, run %d: reported no frame\n%s\n", program.name, i + 1, r.output.c_str());
            }
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    std::printf("\n");
    for (const auto& p : programs) std::printf("%-24s %s\n", p.name, list(p.firstFrame).c_str());
    const double appMs = median(programs[2].firstFrame);
    std::printf("\nmedian first frame showing the picture:\n");
    for (const auto& p : programs) std::printf("  %-24s %7.1f ms\n", p.name, median(p.firstFrame));
    const auto ratio = [&](const Program& p) { return median(p.firstFrame) > 0 ? appMs / median(p.firstFrame) : 0; };
    std::printf("lumetta / bare window (default renderer): %.2f (goal: at most 1.3)\n", ratio(programs[0]));
    std::printf("lumetta / bare window (window surface):   %.2f\n", ratio(programs[1]));
    SDL_FreeSurface(expected->picture);
    XCloseDisplay(display);
    std::error_code ec;
    fs::remove_all(scratch, ec);
    return failures ? 1 : 0;
}
