// Cuts connections whose request takes too long to arrive. The HTTP library's own timeout is an
// idle timeout, which a client sending one byte a second never meets; this one runs from the
// moment a connection is ready for a request to the moment its answer is queued.
//
//   RequestDeadlines deadlines(std::chrono::seconds(30), [&](size_t n) { log(n); });
//   deadlines.await(conn, fd);   // on connect, and after each answer on a kept-alive connection
//   deadlines.answered(conn);    // the request is whole: no deadline while the answer goes out
//   deadlines.forget(conn);      // closed: must run before the socket is closed
//
// A connection past its deadline has its socket shut down (not closed: the library still owns
// the descriptor and closes it when it notices).
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace lumetta::server {

class RequestDeadlines {
public:
    using Clock = std::chrono::steady_clock;

    RequestDeadlines(Clock::duration limit, std::function<void(size_t cut)> onCut);
    ~RequestDeadlines();
    RequestDeadlines(const RequestDeadlines&) = delete;
    RequestDeadlines& operator=(const RequestDeadlines&) = delete;

    // fd: the connection's socket when it is new, -1 when it is known already.
    void await(const void* connection, int fd);
    void answered(const void* connection);
    void forget(const void* connection);

private:
    struct Entry {
        int fd = -1;
        Clock::time_point due{};
        bool waiting = false;
    };

    void sweep();

    const Clock::duration m_limit;
    const std::function<void(size_t)> m_onCut;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::unordered_map<const void*, Entry> m_entries;
    bool m_stopping = false;
    std::thread m_sweeper;
};

} // namespace lumetta::server
