// Text layout against the text's length, with the real fonts: breaking a 1 MiB text into the
// lines of a 300-unit box (the work of wrapping: every word measured by its advances) and the
// width of a 1 MiB line, each against the same bytes as 1024 texts of 1 KiB laid out one by one
// (the fair baseline for "linear": the same work in pieces, so any cost that grows faster than
// the length shows as a ratio above 1). The budget of a frame at 60 fps is 16.7 ms. For
// comparison, the whole block of display objects (one measured text per line) for the same
// sizes, which is linear too but pays the font engine's exact measure once per line.
//
//   bench_text [--runs 11]
#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/headless/HeadlessBackend.h"
#include "shell/TextWrap.h"

namespace {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kMiB = 1024 * 1024;
const char* const kFont = "Rotonda Bold";
constexpr double kSize = 20;
constexpr double kBoxWidth = 300;

// Russian prose of short and long words and punctuation, repeated to the length.
std::string prose(std::size_t bytes) {
    static const char* const kWords[] = {"Лейко", "просыпается", "раньше", "всех", "и", "включает", "лампы", "в",
                                         "лаборатории.", "Кеттлбот", "греет", "воду", "для", "утренних", "опытов,",
                                         "а", "Тувик", "раскладывает", "колбы", "по", "цветам!", "Что", "же",
                                         "придумают", "друзья", "сегодня?"};
    std::string text;
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        text += kWords[i % (sizeof kWords / sizeof *kWords)];
        text += i % 40 == 39 ? '\n' : ' ';
    }
    // Cut at a character, as the app's bound does.
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// The event thread's own CPU time: on a machine shared with other work, time spent waiting for
// a core is not the layout's.
double threadMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double start = threadMs();
        work();
        ms.push_back(threadMs() - start);
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

struct Pair {
    double whole = 0;  // one text of 1 MiB
    double pieces = 0; // 1024 texts of 1 KiB
};

void report(const char* what, const Pair& p, bool againstFrame) {
    std::printf("%-44s 1 MiB: %9.2f ms   1024 x 1 KiB: %9.2f ms   ratio %.2f", what, p.whole, p.pieces,
                p.pieces > 0 ? p.whole / p.pieces : 0.0);
    if (againstFrame) std::printf("   (%.0f%% of a 16.7 ms frame)", 100 * p.whole / 16.7);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    int runs = 11;
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));

    platform::headless::HeadlessBackend backend{{.contentSize = {1280, 800}}};
    auto& display = backend.display();
    const std::string big = prose(kMiB);
    const std::string small = prose(kKiB);
    std::size_t sink = 0;

    // Warm the font's tables, as a running app has them.
    int breaks = 0;
    sink += lumetta::wrapLines(display, big, kFont, kSize, kBoxWidth, breaks).size();

    Pair wrap;
    wrap.whole = medianMs(runs, [&] { sink += lumetta::wrapLines(display, big, kFont, kSize, kBoxWidth, breaks).size(); });
    wrap.pieces = medianMs(runs, [&] {
        for (std::size_t i = 0; i < kMiB / kKiB; ++i)
            sink += lumetta::wrapLines(display, small, kFont, kSize, kBoxWidth, breaks).size();
    });

    Pair width;
    width.whole = medianMs(runs, [&] { sink += static_cast<std::size_t>(display.advanceWidth(big, kFont, kSize)); });
    width.pieces = medianMs(runs, [&] {
        for (std::size_t i = 0; i < kMiB / kKiB; ++i)
            sink += static_cast<std::size_t>(display.advanceWidth(small, kFont, kSize));
    });

    // The whole block costs about a second at 1 MiB: fewer runs.
    const int blockRuns = std::max(1, runs / 4);
    Pair block;
    block.whole = medianMs(blockRuns, [&] {
        int numStr = 0;
        sink += lumetta::autoWrappedText(display, numStr, big, {.font = kFont, .size = kSize, .width = kBoxWidth})
                    ->numChildren();
    });
    block.pieces = medianMs(blockRuns, [&] {
        int numStr = 0;
        for (std::size_t i = 0; i < kMiB / kKiB; ++i)
            sink += lumetta::autoWrappedText(display, numStr, small, {.font = kFont, .size = kSize, .width = kBoxWidth})
                        ->numChildren();
    });

    std::printf("text layout, %s at %.0f, box %.0f wide, thread CPU time, medians of %d runs (%d for blocks)\n", kFont, kSize,
                kBoxWidth, runs, blockRuns);
    report("line breaks of the text (wrapLines)", wrap, true);
    report("width of one line (advanceWidth)", width, true);
    report("block of display objects (autoWrappedText)", block, false);
    return sink == 0 ? 1 : 0;
}
