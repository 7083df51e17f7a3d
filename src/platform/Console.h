// The app's console: one sink for every console line. Standard output on the desktop,
// captured in tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

class Console {
public:
    void print(const std::string& line);
    // Extra observers (the on-screen log of the debug build, the test harness).
    void addObserver(std::function<void(const std::string&)> observer) { m_observers.push_back(std::move(observer)); }
    void setEcho(bool toStdout) { m_echo = toStdout; }
    const std::vector<std::string>& lines() const { return m_lines; }
    void setKeepLines(bool keep) { m_keep = keep; }

private:
    std::vector<std::string> m_lines;
    std::vector<std::function<void(const std::string&)>> m_observers;
    bool m_echo = true;
    bool m_keep = false;
};

} // namespace platform
