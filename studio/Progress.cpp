/*
 * Keeps one percentage per label and writes only when what is shown changes. begin sizes the lists
 * that at, end and draw index by position, so it has to come first. One mutex guards the lists and
 * the output while several threads report.
 */
#include "Progress.h"

#include <algorithm>
#include <cstdlib>

namespace lumetta::studio {

Progress::Progress(std::ostream& out, Style style)
    : m_out(out)
    , m_style(style)
{
}

void Progress::begin(std::vector<std::string> labels)
{
    std::lock_guard lock(m_mutex);
    m_labels = std::move(labels);
    m_percent.assign(m_labels.size(), 0);
    m_tenthShown.assign(m_labels.size(), -1);
    for (size_t i = 0; i < m_labels.size() && m_style == Style::Lines; ++i) {
        m_tenthShown[i] = 0;
        m_out << m_labels[i] << ": 0%\n";
    }
    if (m_style == Style::Bar)
        draw();
    m_out << std::flush;
}

void Progress::at(size_t which, double fraction)
{
    std::lock_guard lock(m_mutex);
    if (which >= m_labels.size())
        return;
    const int percent = static_cast<int>(std::clamp(fraction, 0.0, 1.0) * 100);
    if (percent == m_percent[which])
        return;
    m_percent[which] = percent;
    if (m_style == Style::Bar) {
        draw();
    } else if (m_style == Style::Lines && percent / 10 != m_tenthShown[which]) {
        // 42% prints "40%", and 47% then prints nothing, its tenth being 4 again.
        m_tenthShown[which] = percent / 10;
        m_out << m_labels[which] << ": " << percent / 10 * 10 << "%\n" << std::flush;
    }
}

void Progress::end()
{
    // at takes the mutex itself, and a std::mutex cannot be locked twice by one thread, so the
    // lock below has to follow this loop.
    for (size_t i = 0; i < m_labels.size(); ++i)
        at(i, 1);
    std::lock_guard lock(m_mutex);
    if (m_style == Style::Bar)
        m_out << "\n" << std::flush;
}

// Callers hold m_mutex.
void Progress::draw()
{
    constexpr int kWidth = 20;
    // Back to the line's start and erase it, so a shorter redraw leaves no remains.
    m_out << "\r\x1b[K";
    for (size_t i = 0; i < m_labels.size(); ++i) {
        // Rounds down: 42% fills 8 of the 20 places.
        const int filled = m_percent[i] * kWidth / 100;
        m_out << (i ? "  " : "") << m_labels[i] << " [" << std::string(static_cast<size_t>(filled), '#')
              << std::string(static_cast<size_t>(kWidth - filled), '.') << "] " << m_percent[i] << "%";
    }
    m_out << std::flush;
}

bool progressSeconds(const std::string& line, double* seconds)
{
    static const std::string kKey = "out_time_us=";
    if (line.compare(0, kKey.size(), kKey) != 0)
        return false;
    char* end = nullptr;
    const long long us = std::strtoll(line.c_str() + kKey.size(), &end, 10);
    // end has not moved when no digits follow the key, as in "N/A".
    if (end == line.c_str() + kKey.size() || us < 0)
        return false;
    *seconds = static_cast<double>(us) / 1e6;
    return true;
}

} // namespace lumetta::studio
