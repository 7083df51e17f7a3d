// How far the encodings are, for the person waiting: one line of bars redrawn in place on a
// terminal, plain lines at every tenth otherwise (a log, a build), nothing when quiet. The
// renditions encode side by side, each with its own bar; their threads report here.
//
//   Progress progress(std::cerr, Progress::Style::Bar);
//   progress.begin({"iPad 1280x720", "iPhone 854x480"});
//   progress.at(0, 0.42);
//   progress.end();
#pragma once

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace lumetta::studio {

class Progress {
public:
    enum class Style { Bar, Lines, Quiet };

    Progress(std::ostream& out, Style style);

    void begin(std::vector<std::string> labels);
    void at(size_t which, double fraction);   // 0 to 1
    void end();

private:
    void draw();

    std::ostream& m_out;
    Style m_style;
    std::mutex m_mutex;
    std::vector<std::string> m_labels;
    std::vector<int> m_percent;
    std::vector<int> m_tenthShown;
};

// ffmpeg's "out_time_us=..." progress line as seconds; false for its other lines.
bool progressSeconds(const std::string& line, double* seconds);

} // namespace lumetta::studio
