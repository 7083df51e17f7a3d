// One of an HttpServer's event loops: a thread on an epoll set with its own connections, their
// pacing wake-ups and a periodic sweep for deadlines and idle time. Every loop also watches the
// listening socket; what one accepts is handed round the loops in turn, so a few busy
// connections spread over all of them.
//
//   EventLoop loop(shared, index, listenFd);
//   loop.start();  ...  loop.stop(); loop.join();
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <queue>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "HttpServer.h"

namespace lumetta::server::http {

class Connection;

class EventLoop {
public:
    using Clock = std::chrono::steady_clock;

    EventLoop(HttpServer::Shared& shared, unsigned index, int listenFd);
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    bool ready() const { return m_epoll >= 0 && m_wakeFd >= 0; }
    void start();
    void stop();    // from any thread
    void join();

    // From any loop: a connection accepted elsewhere joins this one.
    void adopt(int fd, std::string peer);
    // After join(): closes what was handed over too late to be served.
    void discardInbox() { takeInbox(); }

    // For the connections of this loop, on its thread.
    static constexpr size_t kScratchBytes = 64 * 1024;
    char* scratch() { return m_scratch.data(); }
    HttpServer::Shared& shared() { return m_shared; }
    Clock::time_point now() const { return m_now; }
    const std::string& date();   // the Date field's value, made once a second
    void watch(Connection& connection, uint32_t events);
    void unwatch(Connection& connection);
    void wakeAt(Connection& connection, Clock::time_point due);
    void log(std::string line);
    void countDeadlineCut() { ++m_deadlineCuts; }

private:
    void run();
    void acceptAll();
    void admit(int fd, const std::string& peer);
    void add(int fd, std::string peer, bool refused);
    void takeInbox();
    void fireWakes();
    void sweep();
    void reportRefusals();
    void flushLog();
    void closeFinished(Connection* connection);
    int timeoutMs() const;

    HttpServer::Shared& m_shared;
    const unsigned m_index;
    const int m_listenFd;
    int m_epoll = -1;
    int m_wakeFd = -1;
    std::thread m_thread;

    std::mutex m_inboxMutex;
    std::vector<std::pair<int, std::string>> m_inbox;

    std::unordered_map<uint64_t, std::unique_ptr<Connection>> m_connections;
    uint64_t m_nextId = 1;
    using Wake = std::pair<Clock::time_point, uint64_t>;
    std::priority_queue<Wake, std::vector<Wake>, std::greater<>> m_wakes;

    Clock::time_point m_now{};
    Clock::time_point m_nextSweep{};
    Clock::time_point m_nextReport{};
    Clock::time_point m_listenPausedUntil{};
    bool m_listening = false;
    int64_t m_dateSecond = -1;
    std::string m_date;
    std::string m_logBatch;
    std::vector<char> m_scratch = std::vector<char>(kScratchBytes);
    size_t m_deadlineCuts = 0;
};

} // namespace lumetta::server::http
