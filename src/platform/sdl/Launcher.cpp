#include "platform/sdl/Launcher.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform::sdl {

bool launchDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) return false;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // A pipe closed on a successful exec tells the parent whether the program started at all.
    int status[2];
    if (pipe2(status, O_CLOEXEC) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(status[0]);
        close(status[1]);
        return false;
    }
    if (child == 0) {
        // The middle process exits at once, so the program is adopted by init and never a zombie of ours.
        if (fork() != 0) _exit(0);
        setsid();
        execvp(args[0], args.data());
        const int error = errno;
        (void)!write(status[1], &error, sizeof error);
        _exit(127);
    }
    close(status[1]);
    int error = 0;
    ssize_t got;
    do {
        got = read(status[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    close(status[0]);
    int ignored = 0;
    waitpid(child, &ignored, 0);
    return got == 0;
}

} // namespace platform::sdl
