/*
 * Runs one program without a shell and waits for it, reading its output and error pipes together
 * so that neither can fill up and block it. Standard output is either collected or handed on line
 * by line; of standard error only the end is kept. An interrupt, a time limit or too much output
 * kills the child's whole process group, after which the loop still reads until both pipes close
 * and the child is reaped. RunResult records which of these happened, and failure turns that into
 * one sentence.
 */
#include "Subprocess.h"

#include <cerrno>
#include <chrono>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Interrupt.h"

namespace lumetta::studio {

namespace {

constexpr size_t kErrTail = 8 * 1024;

// The tail may grow to twice kErrTail before it is cut back to kErrTail, so a chatty program does
// not cause a move of the text at every read. runProgram makes the last cut.
void keepTail(std::string& tail, const char* data, size_t size)
{
    tail.append(data, size);
    if (tail.size() > 2 * kErrTail)
        tail.erase(0, tail.size() - kErrTail);
}

} // namespace

// The order matters: a stopped program also has an exit state, so the reason for stopping is
// tested before the exit code.
std::string RunResult::failure(const std::string& program) const
{
    std::string why;
    if (!started)
        why = program + " could not be started (is it installed? see --ffmpeg and --ffprobe)";
    else if (interrupted)
        why = program + " was stopped: interrupted";
    else if (timedOut)
        why = program + " took too long and was stopped";
    else if (outTooLarge)
        why = program + " answered more than the studio reads";
    else
        why = program + " failed (exit " + std::to_string(exitCode) + ")";
    // The last line it wrote says most.
    std::string tail = errTail;
    // Trailing line ends go first, or the last line would be empty: "a\nb\n" yields "b".
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r'))
        tail.pop_back();
    if (auto cut = tail.rfind('\n'); cut != std::string::npos)
        tail = tail.substr(cut + 1);
    if (!tail.empty())
        why += ": " + tail.substr(0, 300);
    return why;
}

RunResult runProgram(const std::vector<std::string>& argv, const RunOptions& options)
{
    RunResult result;
    if (argv.empty())
        return result;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps these descriptors out of the started program; the dup2 copies on 0, 1
    // and 2 lose the flag and stay open.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return result;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return result;
    }
    // Without an input the child reads /dev/null, not the studio's terminal. If the input cannot
    // be opened, nothing is forked and started stays false.
    int input = ::open(options.input ? options.input->c_str() : "/dev/null", O_RDONLY | O_CLOEXEC);
    // Built before the fork, so the child need not allocate memory. The pointers lead into argv,
    // which outlives their use.
    std::vector<char*> args;
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = input < 0 ? -1 : ::fork();
    if (pid == 0) {
        // The child must not outlive a studio killed outright: it would go on writing into the
        // run's folder after the next run had cleaned it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl. If it died between fork and
        // prctl, the parent pid has already changed, and the child leaves by itself.
        if (::getppid() != parent)
            ::_exit(127);
        // A group of its own, so that stopping it stops what it started too; Ctrl-C reaches the
        // studio, which stops it.
        ::setpgid(0, 0);
        ::dup2(input, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    if (pid > 0)
        ::setpgid(pid, pid);   // as the child does, so the group exists whichever runs first
    // The parent drops its copies of the child's ends; while it held a write end, the pipes would
    // never report their end.
    if (input >= 0)
        ::close(input);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return result;
    }
    result.started = true;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    // Only standard output resets the silence clock; a program writing just errors still counts as
    // silent.
    auto lastOut = std::chrono::steady_clock::now();
    std::string lineBuffer;
    uint64_t outBytes = 0;
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    bool killed = false;
    // The negative pid addresses the group. Once killed is set, the interrupt and time checks are
    // skipped, so they do not add a second reason.
    auto killChild = [&] {
        if (!killed)
            ::kill(-pid, SIGKILL);
        killed = true;
    };
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (!killed && interrupted()) {
            result.interrupted = true;
            killChild();
        }
        const auto now = std::chrono::steady_clock::now();
        if (!killed && ((options.timeoutSeconds && now > deadline)
                        || (options.silenceSeconds && now - lastOut > std::chrono::seconds(options.silenceSeconds)))) {
            result.timedOut = true;
            killChild();
        }
        // Waking at least every 100 ms lets the checks above run even when the child writes
        // nothing.
        int ready = ::poll(fds, 2, 100);
        if (ready < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[65536];
            ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0) {
                ::close(fds[i].fd);
                // poll ignores a negative descriptor, and the loop ends when both are negative.
                fds[i].fd = -1;
                continue;
            }
            if (i == 1) {
                keepTail(result.errTail, buffer, static_cast<size_t>(got));
                continue;
            }
            lastOut = std::chrono::steady_clock::now();
            // Lines handed on are not kept, so only a line without end can grow without bound.
            outBytes = options.onLine ? lineBuffer.size() + static_cast<uint64_t>(got) : outBytes + static_cast<uint64_t>(got);
            if (outBytes > options.maxOut) {
                result.outTooLarge = true;
                killChild();
                continue;
            }
            if (!options.onLine) {
                result.out.append(buffer, static_cast<size_t>(got));
                continue;
            }
            // A read can end mid-line: "fra" and then "me=1\nfps" hands on "frame=1" and keeps
            // "fps" for later.
            lineBuffer.append(buffer, static_cast<size_t>(got));
            size_t start = 0;
            for (size_t end; (end = lineBuffer.find('\n', start)) != std::string::npos; start = end + 1)
                options.onLine(lineBuffer.substr(start, end - start));
            lineBuffer.erase(0, start);
        }
    }
    // A last line without a newline is handed on too.
    if (options.onLine && !lineBuffer.empty())
        options.onLine(lineBuffer);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (result.errTail.size() > kErrTail)
        result.errTail.erase(0, result.errTail.size() - kErrTail);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    // A program that exits with 127 but wrote an error still counts as started.
    if (result.exitCode == 127 && result.errTail.empty())
        result.started = false;   // execvp found no such program
    return result;
}

} // namespace lumetta::studio
