#include "Progress.h"

#include <algorithm>
#include <cstdlib>

namespace lumetta::studio {

Progress::Progress(std::ostream& out, Style style)
    : m_out(out)
    , m_style(style)
{
}

void Progress::begin(const std::string& label)
{
    m_label = label;
    m_shown = -1;
    at(0);
}

void Progress::at(double fraction)
{
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    if (m_style == Style::Bar) {
        if (percent == m_shown)
            return;
        m_shown = percent;
        constexpr int kWidth = 30;
        const int filled = percent * kWidth / 100;
        m_out << "\r\x1b[K" << m_label << " [" << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(kWidth - filled), '.') << "] " << percent << "%" << std::flush;
    } else if (m_style == Style::Lines) {
        const int tenth = percent / 10;
        if (tenth == m_shown)
            return;
        m_shown = tenth;
        m_out << m_label << ": " << tenth * 10 << "%\n" << std::flush;
    }
}

void Progress::end()
{
    at(1);
    if (m_style == Style::Bar)
        m_out << "\n" << std::flush;
}

bool progressSeconds(const std::string& line, double* seconds)
{
    static const std::string kKey = "out_time_us=";
    if (line.compare(0, kKey.size(), kKey) != 0)
        return false;
    char* end = nullptr;
    const long long us = std::strtoll(line.c_str() + kKey.size(), &end, 10);
    if (end == line.c_str() + kKey.size() || us < 0)
        return false;
    *seconds = static_cast<double>(us) / 1e6;
    return true;
}

} // namespace lumetta::studio
