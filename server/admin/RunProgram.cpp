/*
 * Starts the program with its stdout and stderr on two pipes, reads both side by side until they
 * close or a limit is hit, then reaps the child. One deadline covers both the reading and the wait
 * for the exit. The parent has to close its write ends before reading, or end of file would never
 * arrive, and an overrunning child is killed before the blocking wait.
 */
#include "RunProgram.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumetta::server::admin {

namespace {

constexpr size_t kMaxErrors = 64 * 1024;

struct Pipe {
    // -1 marks an end as closed, which makes closing twice harmless, lets the destructor follow
    // explicit closes and tells poll to ignore the entry.
    int read = -1;
    int write = -1;
    // O_CLOEXEC keeps a program started by another thread from inheriting a write end and holding
    // the pipe open. The dup2 copies made for this child do not carry the flag.
    bool open() { int fds[2]; if (::pipe2(fds, O_CLOEXEC) != 0) return false; read = fds[0]; write = fds[1]; return true; }
    void closeRead() { if (read >= 0) ::close(read); read = -1; }
    void closeWrite() { if (write >= 0) ::close(write); write = -1; }
    ~Pipe() { closeRead(); closeWrite(); }
};

} // namespace

RunResult runProgram(const std::vector<std::string>& argv, const RunLimits& limits)
{
    RunResult result;
    if (argv.empty() || argv[0].empty()) {
        result.problem = "no program";
        return result;
    }
    Pipe out, err;
    if (!out.open() || !err.open()) {
        result.problem = std::string("cannot make a pipe: ") + std::strerror(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // File actions run in the order added: the pipes must be copied to 1 and 2 before everything
    // from 3 up is closed.
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, err.write, 2);
    // The server's sockets and database stay out of the child even where they lack O_CLOEXEC.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // Its own process group, so that a timeout ends whatever it started too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Group 0 means a new group numbered like the child's pid, which is what the kill of -pid
    // below relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    // A signal mask survives exec, so signals blocked in the calling thread would otherwise stay
    // blocked in the program.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);

    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const bool onPath = argv[0].find('/') == std::string::npos;
    const int rc = onPath ? posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ)
                          : posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    out.closeWrite();
    err.closeWrite();
    // posix_spawn returns the error number itself, hence strerror(rc) and not errno.
    if (rc != 0) {
        result.problem = "cannot run " + argv[0] + ": " + std::strerror(rc);
        return result;
    }
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
    bool killed = false;
    char buffer[16384];
    while (out.read >= 0 || err.read >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        // Both pipes are watched together because a child blocked on a full stderr pipe would
        // never finish its stdout.
        pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got <= 0) {
                (i == 0 ? out : err).closeRead();
                continue;
            }
            std::string& into = i == 0 ? result.output : result.errors;
            const size_t bound = i == 0 ? limits.maxOutput : kMaxErrors;
            // With a bound of 4,194,304, 4,190,000 bytes held and 16,384 read, 4,304 are appended
            // and the run is stopped. Filling the bound exactly is allowed. Surplus stderr is read
            // and dropped instead, so the child can go on writing.
            if (into.size() + static_cast<size_t>(got) > bound) {
                into.append(buffer, bound - into.size());
                if (i == 0) {
                    result.tooMuchOutput = true;
                    break;
                }
            } else {
                into.append(buffer, static_cast<size_t>(got));
            }
        }
        if (result.tooMuchOutput)
            break;
    }
    int status = 0;
    // Both pipes closed need not mean the program has ended: it still has until the deadline.
    while (!result.timedOut && !result.tooMuchOutput) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() >= deadline)
            result.timedOut = true;
        else
            ::usleep(10'000);
    }
    if (result.timedOut || result.tooMuchOutput) {
        ::kill(-pid, SIGKILL);
        killed = true;
        // Reaps the killed child so that no zombie is left; a signal arriving meanwhile only
        // restarts the wait.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    // A killed run keeps exited false and status -1; timedOut or tooMuchOutput tells why.
    if (!killed && WIFEXITED(status)) {
        result.exited = true;
        result.status = WEXITSTATUS(status);
    } else if (!killed && WIFSIGNALED(status)) {
        result.problem = argv[0] + " ended by signal " + std::to_string(WTERMSIG(status));
    }
    return result;
}

} // namespace lumetta::server::admin
