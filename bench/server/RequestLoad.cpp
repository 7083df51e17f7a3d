/*
 * Keeps a fixed number of HTTP connections busy for a set time and counts the good and bad
 * answers. The connections are divided among threads, and each thread runs its own epoll loop over
 * its own clients, so nothing is shared while requests are in flight. A client sends one request,
 * gathers bytes until the head and the announced body are complete, checks them and only then
 * sends the next. Threads add their counts to the shared atomics once, at their end, and the
 * totals are read after all have been joined.
 */
#include "RequestLoad.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "BenchSockets.h"

namespace lumetta::server::bench {

namespace {

// One connection's state; in holds the bytes received but not yet consumed as a whole answer.
struct Client {
    int fd = -1;
    std::string in;
    size_t sent = 0;
};

// The 18 characters include the carriage return, so the value must be exactly "close". The
// caller's head therefore has to keep the line ending of its last header.
bool headSaysClose(std::string_view head)
{
    for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        std::string_view line = head.substr(at + 2, 18);
        if (line.size() == 18 && strncasecmp(line.data(), "Connection: close\r", 18) == 0)
            return true;
    }
    return false;
}

// Status and Content-Length of a head; false when it does not parse.
bool parseHead(std::string_view head, int* status, size_t* length)
{
    if (head.size() < 12 || head.substr(0, 5) != "HTTP/")
        return false;
    *status = std::atoi(std::string(head.substr(9, 3)).c_str());
    for (size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
        std::string_view line = head.substr(at + 2);
        // The name is matched without regard to case. A head that lacks this header returns false
        // below, so the caller counts such an answer as failed.
        if (line.size() > 16 && strncasecmp(line.data(), "Content-Length: ", 16) == 0) {
            *length = std::strtoull(line.data() + 16, nullptr, 10);
            return true;
        }
    }
    return false;
}

void clientThread(int port, const std::string& request, size_t expectedBody, int connections, Clock::time_point from,
                  Clock::time_point until, std::atomic<uint64_t>& answered, std::atomic<uint64_t>& failed)
{
    int epoll = ::epoll_create1(EPOLL_CLOEXEC);
    // Sized once and never resized, because the epoll events carry pointers to these elements.
    std::vector<Client> clients(static_cast<size_t>(connections));
    // Serves for first connections and reconnections alike: the old socket and any unread partial
    // answer are dropped. The socket turns non-blocking only after the blocking connect has
    // finished.
    auto connect = [&](Client& c) {
        if (c.fd >= 0) {
            ::epoll_ctl(epoll, EPOLL_CTL_DEL, c.fd, nullptr);
            ::close(c.fd);
        }
        c.fd = connectFrom("127.0.0.1", port);
        c.in.clear();
        c.sent = 0;
        if (c.fd < 0)
            return false;
        int on = 1;
        ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.ptr = &c;
        ::epoll_ctl(epoll, EPOLL_CTL_ADD, c.fd, &event);
        return true;
    };
    auto send = [&](Client& c) {
        // A request is small enough to go out whole into a socket that has just been read.
        ssize_t n = ::send(c.fd, request.data(), request.size(), MSG_NOSIGNAL);
        return n == static_cast<ssize_t>(request.size());
    };
    for (auto& c : clients)
        if (connect(c))
            send(c);
    uint64_t mine = 0, bad = 0;
    std::vector<epoll_event> events(static_cast<size_t>(connections));
    char buffer[65536];
    while (Clock::now() < until) {
        // The 100 ms limit lets the loop notice the end time even when no answers arrive.
        int ready = ::epoll_wait(epoll, events.data(), static_cast<int>(events.size()), 100);
        for (int i = 0; i < ready; ++i) {
            Client& c = *static_cast<Client*>(events[static_cast<size_t>(i)].data.ptr);
            ssize_t got = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                if (got < 0 && errno == EAGAIN)
                    continue;
                // Closed between answers (keepalive_requests) is fine; mid-answer is a failure.
                bad += !c.in.empty();
                if (connect(c))
                    send(c);
                continue;
            }
            c.in.append(buffer, static_cast<size_t>(got));
            // One read may complete an answer or only part of one; an incomplete rest stays in
            // c.in for the next read.
            for (;;) {
                size_t end = c.in.find("\r\n\r\n");
                if (end == std::string::npos)
                    break;
                int status = 0;
                size_t length = 0;
                std::string_view head(c.in.data(), end + 2);
                if (!parseHead(head, &status, &length)) {
                    ++bad;
                    if (connect(c))
                        send(c);
                    break;
                }
                // With the blank line at 98 and a length of 500, the answer is whole at 98 + 4 +
                // 500 = 602 bytes.
                if (c.in.size() < end + 4 + length)
                    break;
                const auto now = Clock::now();
                // Good answers count only if completed inside the measured window, but bad ones
                // count during the warm-up too.
                if (status != 200 || length != expectedBody)
                    ++bad;
                else if (now >= from && now < until)
                    ++mine;
                // head is a view into c.in, so it has to be read before the erase moves those
                // bytes.
                const bool close = headSaysClose(head);
                c.in.erase(0, end + 4 + length);
                if (close) {
                    if (connect(c))
                        send(c);
                    break;
                }
                if (!send(c)) {
                    ++bad;
                    if (connect(c))
                        send(c);
                    break;
                }
            }
        }
    }
    for (auto& c : clients)
        if (c.fd >= 0)
            ::close(c.fd);
    ::close(epoll);
    answered.fetch_add(mine);
    failed.fetch_add(bad);
}

} // namespace

LoadResult runRequestLoad(int port, const std::string& path, size_t expectedBody, const LoadOptions& options)
{
    const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    const auto start = Clock::now();
    const auto from = start + std::chrono::microseconds(static_cast<int64_t>(options.warmupSeconds * 1e6));
    const auto until = from + std::chrono::microseconds(static_cast<int64_t>(options.seconds * 1e6));
    std::atomic<uint64_t> answered{0}, failed{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < options.threads; ++t) {
        // The remainder goes to the first threads: 50 connections on 4 threads become 13, 13, 12
        // and 12.
        int mine = options.connections / options.threads + (t < options.connections % options.threads ? 1 : 0);
        // Threads copy their arguments, hence the reference wrappers. The request and counters
        // outlive the threads because of the joins below.
        threads.emplace_back(clientThread, port, std::cref(request), expectedBody, mine, from, until, std::ref(answered),
                             std::ref(failed));
    }
    for (auto& t : threads)
        t.join();
    LoadResult result;
    result.answered = answered.load();
    result.failed = failed.load();
    // Divides by the measured window alone, since warm-up answers were left out of the count.
    result.perSecond = static_cast<double>(result.answered) / options.seconds;
    return result;
}

} // namespace lumetta::server::bench
