// How far an encoding is, for the person waiting: a bar redrawn in place on a terminal, plain
// lines at every tenth otherwise (a log, a build), nothing when quiet.
//
//   Progress progress(std::cerr, isatty(2), quiet);
//   progress.begin("iPad 1280x720");
//   progress.at(0.42);
//   progress.end();
#pragma once

#include <ostream>
#include <string>

namespace lumetta::studio {

class Progress {
public:
    enum class Style { Bar, Lines, Quiet };

    Progress(std::ostream& out, Style style);

    void begin(const std::string& label);
    void at(double fraction);   // 0 to 1
    void end();

private:
    std::ostream& m_out;
    Style m_style;
    std::string m_label;
    int m_shown = -1;   // percent, or tenth for lines
};

// ffmpeg's "out_time_us=..." progress line as seconds; none for its other lines.
bool progressSeconds(const std::string& line, double* seconds);

} // namespace lumetta::studio
