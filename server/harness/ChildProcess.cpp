/*
 * Starts a program with fork and exec, its stdout and stderr appended to a file, and tracks it by
 * its pid until it has been reaped. When a user is named, the command is first wrapped in setpriv.
 * The pid is the one piece of shared state: running() and wait() set it to -1 once they have
 * collected the process, and from then on kill() and the destructor leave it alone, since the
 * system may give that number to another process.
 */
#include "ChildProcess.h"

#include <chrono>
#include <cstring>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lumetta::server {

namespace {

// setpriv changes the user and then sets the death signal, which a change of user would clear.
std::vector<std::string> asUser(const std::vector<std::string>& args, int deathSignal, const std::string& user)
{
    if (user.empty())
        return args;
    // An unknown user gives an empty command, which spawn() turns into -1.
    passwd* entry = ::getpwnam(user.c_str());
    if (!entry)
        return {};
    std::vector<std::string> wrapped = {"/usr/bin/setpriv", "--reuid=" + std::to_string(entry->pw_uid),
                                        "--regid=" + std::to_string(entry->pw_gid), "--init-groups"};
    if (deathSignal) {
        wrapped.push_back("--pdeathsig");
        const char* name = ::sigabbrev_np(deathSignal);
        // sigabbrev_np leaves out the SIG prefix, so SIGQUIT becomes "QUIT"; it returns null for a
        // number it does not know.
        wrapped.push_back(name ? name : "KILL");
    }
    // Ends setpriv's own options, so that a "-D" among args reaches the program.
    wrapped.push_back("--");
    wrapped.insert(wrapped.end(), args.begin(), args.end());
    return wrapped;
}

pid_t spawn(const std::vector<std::string>& args, const std::filesystem::path& output, int deathSignal,
            const std::string& user)
{
    auto full = asUser(args, deathSignal, user);
    if (full.empty())
        return -1;
    // Built before the fork, because allocating in the child of a threaded process can deadlock.
    // The pointers lead into `full`, which must stay unchanged until the exec.
    std::vector<char*> argv;
    for (auto& a : full)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Appending keeps the output of earlier runs. The descriptor closes on exec, but its dup2
    // copies do not.
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out < 0)
        return -1;
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    if (pid == 0) {
        // Only what is safe between fork and exec.
        if (deathSignal && user.empty()) {
            ::prctl(PR_SET_PDEATHSIG, deathSignal);
            // If the parent ended before prctl took effect, no signal would come; a changed parent
            // pid shows that.
            if (::getppid() != parent)
                ::_exit(127);
        }
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0)
            ::dup2(null, STDIN_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out);
    // A failed fork gives -1 here. A failed exec does not: the child starts and then exits with
    // 127.
    return pid;
}

} // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::filesystem::path& output, int deathSignal,
                           const std::string& user)
    : m_pid(spawn(args, output, deathSignal, user))
{
}

ChildProcess::~ChildProcess()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

// Finding the process ended also reaps it and drops its status, so a later wait() returns -1.
bool ChildProcess::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return false;
    }
    return true;
}

void ChildProcess::kill(int signal)
{
    if (m_pid > 0)
        ::kill(m_pid, signal);
}

int ChildProcess::wait(int seconds)
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // waitpid has no timeout, hence the polling. The status is the raw one: exit code 3 reads as
    // 768, death by SIGKILL as 9.
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
    return status;
}

int runToEnd(const std::vector<std::string>& args, const std::filesystem::path& output, const std::string& user)
{
    ChildProcess child(args, output, SIGKILL, user);
    if (!child.started())
        return -1;
    int status = child.wait(120);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace lumetta::server
