// A program the test runs beside it (the server's binary, the desktop app), with its standard
// output and error read into one text as they come; ended with its process group when the
// object goes away.
//
//   ChildProcess app({"build/src/lumetta", "--data", dir}, {"SDL_VIDEODRIVER=dummy"});
//   app.waitForText("onNotification [remote]", 20s);
//   int status = ChildProcess({"lumetta-server", "admin-password"}, {}, "secret\n").wait();
#pragma once

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace lumetta::admin::testing {

class ChildProcess {
public:
    // `extraEnvironment` entries are "NAME=value", added to this process's own; `input`, when
    // given, is written to the program's stdin, which is then closed.
    ChildProcess(std::vector<std::string> argv, std::vector<std::string> extraEnvironment = {},
                 std::optional<std::string> input = std::nullopt)
    {
        int out[2], in[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(in, O_CLOEXEC) != 0)
            return;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());
        std::vector<char*> args, envp;
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        if (posix_spawn(&m_pid, args[0], &actions, &attributes, args.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(out[1]);
        ::close(in[0]);
        if (input)
            for (size_t sent = 0; sent < input->size();) {
                ssize_t n = ::write(in[1], input->data() + sent, input->size() - sent);
                if (n <= 0)
                    break;
                sent += static_cast<size_t>(n);
            }
        ::close(in[1]);
        m_reader = std::thread([this, fd = out[0]] {
            char buffer[4096];
            for (;;) {
                ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                std::lock_guard lock(m_mutex);
                m_output.append(buffer, static_cast<size_t>(n));
                m_changed.notify_all();
            }
            ::close(fd);
            std::lock_guard lock(m_mutex);
            m_ended = true;
            m_changed.notify_all();
        });
    }

    ~ChildProcess()
    {
        if (m_pid > 0 && !m_reaped) {
            ::kill(-m_pid, SIGTERM);
            for (int i = 0; i < 100 && !m_reaped; ++i) {
                if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
                    m_reaped = true;
                else
                    ::usleep(20'000);
            }
            if (!m_reaped) {
                ::kill(-m_pid, SIGKILL);
                ::waitpid(m_pid, &m_status, 0);
            }
        }
        if (m_reader.joinable())
            m_reader.join();
    }

    bool started() const { return m_pid > 0; }

    // Its exit status once it has ended by itself (-1 when it was killed by a signal).
    int wait()
    {
        if (m_pid > 0 && !m_reaped) {
            ::waitpid(m_pid, &m_status, 0);
            m_reaped = true;
        }
        if (m_reader.joinable())
            m_reader.join();
        return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
    }

    bool waitForText(const std::string& text, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return m_output.find(text) != std::string::npos || m_ended; })
            && m_output.find(text) != std::string::npos;
    }

    std::string output()
    {
        std::lock_guard lock(m_mutex);
        return m_output;
    }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_reaped = false;
    std::thread m_reader;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_output;
    bool m_ended = false;
};

} // namespace lumetta::admin::testing
