#include "platform/Console.h"

#include <cstdio>

namespace platform {

void Console::print(const std::string& line) {
    if (m_keep) m_lines.push_back(line);
    // By index: an observer may add another one.
    for (std::size_t i = 0; i < m_observers.size(); ++i) m_observers[i](line);
    if (m_echo) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout); // lines must appear even if the app is killed right after
    }
}

} // namespace platform
