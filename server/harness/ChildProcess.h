// A program run by a test or a benchmark, its output in a file, that dies with the process that
// started it: a test that crashes or is killed leaves no server or database behind.
//
//   ChildProcess server({"build/server/lumetta-server", "--port", "0"}, dir / "server.log");
//   server.kill(SIGKILL);        // as a crash would
//   int status = server.wait();
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <sys/types.h>

namespace lumetta::server {

class ChildProcess {
public:
    // Starts args[0] (a path) with the rest as its arguments; `deathSignal` is what it gets when
    // the starting thread ends. As root it may run as `user` instead (empty: as root).
    ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& output, int deathSignal,
                 const std::string& user = {});
    ~ChildProcess();   // SIGKILL and wait, when still running
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }
    bool running();
    void kill(int signal);
    // Waits for the end (at most `seconds`, then SIGKILL); the wait status, or -1.
    int wait(int seconds = 30);

private:
    pid_t m_pid = -1;
};

// Runs a program to its end as `user` (empty: as the caller); its exit status, or -1.
int runToEnd(const std::vector<std::string>& args, const std::filesystem::path& output, const std::string& user = {});

} // namespace lumetta::server
